// SPDX-License-Identifier: GPL-2.0-or-later
// The one frame stream: a frame is the same bytes by index and by sample,
// however the samples were cut up; a restart, the end of the sound, a new
// frame rate and the let-go each move the frames as every host relies on.
#include "core/frame_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/internal_error.h"

using namespace vortiga;

namespace {

// With kFps a frame is exactly 1600 samples, which the sample counts in the tests below rest on.
constexpr std::int64_t kRate = 48000;
constexpr FrameRate kFps{30, 1};

// Interleaved stereo, so 2 * frames floats. Left is a decaying tone struck anew every quarter
// second and right a steady higher one, so shifted samples or swapped sides change the bytes.
std::vector<float> Sound(std::int64_t frames) {
  std::vector<float> samples;
  for (std::int64_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    samples.push_back(float(0.7 * std::sin(6.283 * 110 * t) * std::exp(-std::fmod(t, 0.25) * 9)));
    samples.push_back(float(0.4 * std::sin(6.283 * 1760 * t)));
  }
  return samples;
}

// Compares the whole object, so any padding has to match as well as the fields.
bool Same(const HostSnapshot& a, const HostSnapshot& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Pushes samples [from, to) of `sound` in pieces of random sizes, making each
// frame by index as soon as it is ready.
void PushInPieces(FrameStream& stream, const std::vector<float>& sound, std::int64_t from, std::int64_t to,
                  std::mt19937& random, std::vector<std::pair<std::int64_t, HostSnapshot>>& frames) {
  // Pieces run from far less than a frame's 1600 samples to more than three frames, so a push may
  // ready no frame or several.
  std::uniform_int_distribution<std::int64_t> size(1, 5000);
  for (std::int64_t at = from; at < to;) {
    const std::int64_t piece = std::min(size(random), to - at);
    PushInterleaved(stream, std::span(sound).subspan(std::size_t(2 * at), std::size_t(2 * piece)), 2);
    at += piece;
    while (NextFrameReady(stream)) {
      // Read before the call, because making the snapshot moves `next` on to the following frame.
      const std::int64_t n = stream.next;
      HostSnapshot snapshot;
      MakeNextSnapshot(stream, snapshot);
      frames.emplace_back(n, snapshot);
    }
  }
}

// Ends the sound first: the last frames lack their look-ahead until the end lets silence stand in
// for it.
void Drain(FrameStream& stream, std::vector<std::pair<std::int64_t, HostSnapshot>>& frames) {
  EndStream(stream);
  while (NextFrameReady(stream)) {
    const std::int64_t n = stream.next;
    HostSnapshot snapshot;
    MakeNextSnapshot(stream, snapshot);
    frames.emplace_back(n, snapshot);
  }
}

// The same sound goes through two streams, one making frames by index as pieces arrive, the other
// by first sample after one whole push. At 144123 samples the last frame, 90, starts at 144000 and
// has only 123 samples of sound, so the count is 91.
TEST(FrameStream, ByIndexInRandomPiecesIsBySampleOnTheWholeSound) {
  const std::int64_t length = 3 * kRate + 123;
  const std::vector<float> sound = Sound(length);
  std::mt19937 random(7);
  FrameStream byIndex = MakeFrameStream(kRate, kFps);
  std::vector<std::pair<std::int64_t, HostSnapshot>> frames;
  PushInPieces(byIndex, sound, 0, length, random, frames);
  Drain(byIndex, frames);
  EXPECT_TRUE(NoFramesLeft(byIndex));
  ASSERT_EQ(std::int64_t(frames.size()), FramesCovering(length, kRate, kFps));

  FrameStream bySample = MakeFrameStream(kRate, kFps);
  PushInterleaved(bySample, std::span<const float>(sound), 2);
  EndStream(bySample);
  for (const auto& [n, snapshot] : frames) {
    HostSnapshot expected;
    ASSERT_TRUE(MakeSnapshotAt(bySample, FrameFirstSample(n, kRate, kFps), expected)) << "frame " << n;
    ASSERT_TRUE(Same(snapshot, expected)) << "frame " << n;
  }
}

TEST(FrameStream, ARestartStartsTheFramesAtTheNewPlaceWithSilenceBefore) {
  const std::int64_t length = 4 * kRate;
  const std::vector<float> sound = Sound(length);
  // Neither place is a multiple of 1600, so the sound breaks off and resumes in the middle of a
  // frame.
  const std::int64_t jump = kRate + 777, resume = 2 * kRate + 4321;
  std::mt19937 random(11);
  FrameStream stream = MakeFrameStream(kRate, kFps);
  std::vector<std::pair<std::int64_t, HostSnapshot>> before, after;
  PushInPieces(stream, sound, 0, jump, random, before);
  ASSERT_TRUE(BreaksOff(stream, resume));
  Drain(stream, before);  // the sound before the jump ends there, with its frames
  ASSERT_EQ(std::int64_t(before.size()), FramesCovering(jump, kRate, kFps));
  RestartStream(stream, resume);
  // The first frame starting at or after sample 100321 is 63, at 100800; frame 62 starts before
  // the new place and is passed over.
  ASSERT_EQ(stream.next, FramesCovering(resume, kRate, kFps));
  PushInPieces(stream, sound, resume, length, random, after);
  Drain(stream, after);

  // What the frames after the restart see: silence up to `resume`, then the sound.
  std::vector<float> silenced(sound);
  // Frame 63 looks back 896 samples from 100800, to 99904, which is 417 samples before `resume`.
  // Those must read as silence and not as the sound before the jump, so the reference stream has
  // zeros there.
  std::fill(silenced.begin(), silenced.begin() + 2 * resume, 0.0f);
  FrameStream expected = MakeFrameStream(kRate, kFps);
  PushInterleaved(expected, std::span<const float>(silenced), 2);
  EndStream(expected);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(after.front().first, FramesCovering(resume, kRate, kFps));
  for (const auto& [n, snapshot] : after) {
    HostSnapshot want;
    ASSERT_TRUE(MakeSnapshotAt(expected, FirstSampleOf(stream, n), want));
    ASSERT_TRUE(Same(snapshot, want)) << "frame " << n;
  }
}

// The limit is kRate / 25 = 1920 samples either side of the held end and is itself still allowed:
// with 48000 held, 46080 and 49920 carry on, 46079 and 49921 break off.
TEST(FrameStream, BreaksOffBeyondFortyMilliseconds) {
  FrameStream stream = MakeFrameStream(kRate, kFps);
  const std::vector<float> sound = Sound(kRate);
  PushInterleaved(stream, std::span<const float>(sound), 2);
  const struct {
    std::int64_t index;
    bool breaks;
  } cases[] = {{kRate, false}, {kRate + kRate / 25, false}, {kRate + kRate / 25 + 1, true},
               {kRate - kRate / 25, false}, {kRate - kRate / 25 - 1, true}, {0, true}};
  for (const auto& c : cases) EXPECT_EQ(BreaksOff(stream, c.index), c.breaks) << c.index;
}

TEST(FrameStream, AnOriginCountsFramesFromItsSample) {
  const std::int64_t origin = 12345;
  FrameStream stream = MakeFrameStream(kRate, FrameRate{30000, 1001}, origin);
  EXPECT_EQ(FirstSampleOf(stream, 0), origin);
  // 48000 * 1001 / 30000 is 1601.6, rounded down.
  EXPECT_EQ(FirstSampleOf(stream, 1), origin + 1601);
  EXPECT_EQ(stream.next, 0);
  // Reading starts before the origin for the first frame's history: still frame 0 next.
  RestartStream(stream, origin - HistorySamples(kRate));
  EXPECT_EQ(stream.next, 0);
}

TEST(FrameStream, ANewFrameRateGoesOnFromTheSampleReached) {
  const struct {
    FrameRate from, to;
    std::int64_t next, expected;
  } cases[] = {
      {{30, 1}, {60, 1}, 10, 20},            // sample 16000 is frame 20 at 60
      {{60, 1}, {30, 1}, 11, 6},             // sample 8800: the first frame at or after it
      {{30, 1}, {30000, 1001}, 30, 30},      // sample 48000: 29.97 frame 30 starts at 48048
      {{25, 1}, {25, 1}, 7, 7},
  };
  for (const auto& c : cases) {
    FrameStream stream = MakeFrameStream(kRate, c.from);
    // Set directly, since changing the rate needs only the frame reached and no samples.
    stream.next = c.next;
    ChangeFrameRate(stream, c.to);
    EXPECT_EQ(stream.next, c.expected) << c.from.num << " to " << c.to.num;
    // Rounding goes forward: frame 11 at 60 starts at sample 8800, between frames 5 (8000) and 6
    // (9600) at 30, and taking 5 would show 800 samples again.
    EXPECT_GE(FirstSampleOf(stream, stream.next), FrameFirstSample(c.next, kRate, c.from));
  }
}

TEST(FrameStream, BrokenPromisesAreInternalErrors) {
  FrameStream stream = MakeFrameStream(kRate, kFps);
  HostSnapshot snapshot;
  EXPECT_THROW(MakeNextSnapshot(stream, snapshot), InternalError);  // nothing has arrived
  // Skipping forward needs no samples, but going back is refused, even by one frame.
  SkipToFrame(stream, 5);
  EXPECT_THROW(SkipToFrame(stream, 4), InternalError);
  // A bad sample rate is an argument error, so it has a different exception type from a call made
  // out of turn.
  EXPECT_THROW(MakeFrameStream(999, kFps), std::invalid_argument);
  EXPECT_THROW(MakeFrameStream(768001, kFps), std::invalid_argument);
}

TEST(FrameStream, PastTheEndThereAreNoFrames) {
  FrameStream stream = MakeFrameStream(kRate, kFps);
  const std::int64_t length = 1601;  // frames 0 (sample 0) and 1 (sample 1600)
  const std::vector<float> sound = Sound(length);
  PushInterleaved(stream, std::span<const float>(sound).first(2 * 1000), 2);
  // Only 1000 samples are held, and frame 0 needs 1152.
  EXPECT_FALSE(NextFrameReady(stream));  // frame 0 waits for its look-ahead
  PushInterleaved(stream, std::span<const float>(sound).subspan(2 * 1000), 2);
  // 1601 - 1152 = 449 is the latest start with its look-ahead held: enough for frame 0, while
  // frame 1 at 1600 has to wait until Drain ends the stream.
  EXPECT_EQ(NewestFrameFirst(stream), length - LookAheadSamples(kRate));
  std::vector<std::pair<std::int64_t, HostSnapshot>> frames;
  Drain(stream, frames);
  EXPECT_EQ(std::int64_t(frames.size()), FramesCovering(length, kRate, kFps));
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_TRUE(NoFramesLeft(stream));
  EXPECT_FALSE(NextFrameReady(stream));  // frame 2 would start in the silence past the end
}

// No frame is made in the loop, as when a host is paused, so only LetGoBefore keeps the buffers
// from growing to thirty seconds.
TEST(FrameStream, LetGoKeepsAPausedStreamBoundedAndRefusesWhatWasLetGo) {
  FrameStream stream = MakeFrameStream(kRate, kFps);
  const std::vector<float> second = Sound(kRate);
  for (int s = 0; s < 30; ++s) {
    PushInterleaved(stream, std::span<const float>(second), 2);
    LetGoBefore(stream, HeldEnd(stream) - kRate);
    // Three seconds, not one, leaves room for samples to be dropped later than they are let go.
    ASSERT_LE(stream.maker.left.size(), std::size_t(3 * kRate));
  }
  HostSnapshot snapshot;
  // Sound let go of gives false rather than an exception or a wrong frame.
  EXPECT_FALSE(MakeSnapshotAt(stream, HeldEnd(stream) - 2 * kRate, snapshot));
  // The newest frame spans 896 + 1152 = 2048 samples, well inside the second that was kept.
  EXPECT_TRUE(MakeSnapshotAt(stream, NewestFrameFirst(stream), snapshot));
}

}  // namespace
