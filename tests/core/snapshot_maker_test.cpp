// SPDX-License-Identifier: GPL-2.0-or-later
// The analysis core on its own: the same samples give the same snapshots
// however they arrive (whole, in uneven pieces, as 16-bit or float, through
// a file), a frame waits for its look-ahead, and a frame let go of is refused.
#include "core/snapshot_maker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/frame_clock.h"
#include "host/audio/snapshot_stream.h"
#include "host/audio/sound_memory.h"
#include "tests/support/audio_fixtures.h"

using namespace vortiga;

namespace {

// 44100 / 60 is exactly 735 samples a frame, so 30000 samples make 41 frames, the last one running
// past the end.
constexpr std::int64_t kRate = 44100, kFps = 60, kFrames = 30000;

// The two sides (`c` is 0 or 1) differ in both tones, so a swap shows. The peak stays within 0.6 +
// 0.2 = 0.8, which keeps the 16-bit conversion below from overflowing.
double Music(std::int64_t i, int c) {
  const double t = double(i) / kRate;
  return 0.6 * std::sin(6.283 * (c ? 97.0 : 61.0) * t) * std::exp(-std::fmod(t, 0.5) * 6) +
         0.2 * std::sin(6.283 * (c ? 1333.0 : 440.0) * t);
}

std::vector<float> Interleaved() {
  std::vector<float> samples;
  for (std::int64_t i = 0; i < kFrames; ++i) {
    for (int c = 0; c < 2; ++c) samples.push_back(float(Music(i, c)));
  }
  return samples;
}

// Every frame of the sound, pushing pieces of the given sizes (cycled) only as a frame needs them.
std::vector<HostSnapshot> Frames(const std::vector<float>& samples, const std::vector<std::size_t>& pieces) {
  SnapshotMaker maker = MakeSnapshotMaker(kRate);
  std::vector<HostSnapshot> frames;
  std::size_t at = 0, piece = 0;
  for (std::int64_t n = 0; n < FramesCovering(kFrames, kRate, kFps); ++n) {
    const std::int64_t first = FrameFirstSample(n, kRate, kFps);
    while (!CanMake(maker, first)) {
      // This `frames` counts samples per side and hides the vector outside the loop. The last
      // piece is cut to what is left.
      const std::size_t frames = std::min(pieces[piece++ % pieces.size()], samples.size() / 2 - at);
      PushInterleaved(maker, std::span(samples).subspan(2 * at, 2 * frames), 2);
      at += frames;
      // Without this the frames near the end would never get their look-ahead, and the loop would
      // go on pushing empty pieces for ever.
      if (at == samples.size() / 2) EndOfSound(maker);
    }
    HostSnapshot snapshot{};
    // EXPECT, because ASSERT can't be used in a function that returns a value; a failed frame is
    // still stored, so the indices stay in step.
    EXPECT_TRUE(MakeSnapshot(maker, first, SnapshotTimeMs(first, kRate), snapshot));
    frames.push_back(snapshot);
  }
  return frames;
}

void ExpectSame(const std::vector<HostSnapshot>& a, const std::vector<HostSnapshot>& b) {
  // Guards the indexing of `b` below. A failure here leaves only this function, and the calling
  // test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t n = 0; n < a.size(); ++n) {
    ASSERT_EQ(std::memcmp(&a[n], &b[n], sizeof a[n]), 0) << "frame " << n;
  }
}

TEST(SnapshotMaker, WholeAndUnevenPiecesGiveTheSameBytes) {
  const std::vector<float> samples = Interleaved();
  const std::vector<HostSnapshot> whole = Frames(samples, {std::size_t(kFrames)});
  // The sizes go from a single sample to several frames at once, so frame starts fall at many
  // different places within a piece.
  ExpectSame(whole, Frames(samples, {1, 7, 441, 4096, 13, 2000, 3}));
  ExpectSame(whole, Frames(samples, {128}));
}

TEST(SnapshotMaker, AFileStreamedGivesTheBytesOfItsSamplesPushedWhole) {
  const auto wav = MakeWav(2, int(kRate), kFrames, Music);  // float WAV: the same floats come back
  SnapshotStream stream = MakeSnapshotStream(OpenSoundMemory(wav, "fixture"), kFps, 0);
  std::vector<HostSnapshot> streamed;
  for (std::int64_t n = 0; n < FramesCovering(kFrames, kRate, kFps); ++n) {
    streamed.emplace_back();
    BuildSnapshot(stream, n, streamed.back());
  }
  ExpectSame(streamed, Frames(Interleaved(), {std::size_t(kFrames)}));
}

TEST(SnapshotMaker, SixteenBitSamplesMatchTheirFloatValues) {
  std::vector<std::int16_t> whole;
  std::vector<float> asFloat;
  for (std::int64_t i = 0; i < kFrames; ++i) {
    for (int c = 0; c < 2; ++c) {
      whole.push_back(std::int16_t(std::lround(Music(i, c) * 32767)));
      // The divisor is 32768 although the line above scales by 32767: that line only picks test
      // integers, while this one states the value a 16-bit sample stands for, 16384 being 0.5.
      asFloat.push_back(float(whole.back()) / 32768.0f);
    }
  }
  SnapshotMaker maker = MakeSnapshotMaker(kRate);
  PushInterleaved(maker, std::span<const std::int16_t>(whole), 2);
  EndOfSound(maker);
  const std::vector<HostSnapshot> expected = Frames(asFloat, {std::size_t(kFrames)});
  // Frames are made in rising order, since an earlier one may be refused once a later one has been
  // made.
  for (std::int64_t n = 0; n < std::int64_t(expected.size()); ++n) {
    const std::int64_t first = FrameFirstSample(n, kRate, kFps);
    HostSnapshot snapshot{};
    ASSERT_TRUE(MakeSnapshot(maker, first, SnapshotTimeMs(first, kRate), snapshot));
    ASSERT_EQ(std::memcmp(&snapshot, &expected[std::size_t(n)], sizeof snapshot), 0) << "frame " << n;
  }
}

TEST(SnapshotMaker, AFrameWaitsForItsLookAheadAndRefusesWhatWasLetGo) {
  EXPECT_EQ(LookAheadSamples(44100), 1152);
  EXPECT_EQ(LookAheadSamples(48000), 1152);
  EXPECT_EQ(HistorySamples(48000), 896);
  SnapshotMaker maker = MakeSnapshotMaker(48000);
  const std::vector<float> silence(2 * 3000, 0.0f);
  // Samples 0 to 2150, one short of what a frame at 1000 needs: it reads from 1000 - 896 = 104 up
  // to 1000 + 1152 - 1 = 2151.
  PushInterleaved(maker, std::span(silence).first(2 * 2151), 2);
  HostSnapshot snapshot{};
  EXPECT_FALSE(MakeSnapshot(maker, 1000, 0, snapshot));  // needs samples up to 2151
  PushInterleaved(maker, std::span(silence).first(2), 2);
  EXPECT_TRUE(MakeSnapshot(maker, 1000, 0, snapshot));
  // Has to come after frame 1000 was made, which is what lets go of the samples before 104.
  EXPECT_FALSE(MakeSnapshot(maker, 999, 0, snapshot));   // sample 103 is gone
  EXPECT_FALSE(MakeSnapshot(maker, 1001, 0, snapshot));  // needs sample 2152 too
  // One more stereo sample is enough, so the refusals above have not disturbed what is held.
  PushInterleaved(maker, std::span(silence).first(2), 2);
  EXPECT_TRUE(MakeSnapshot(maker, 1001, 0, snapshot));
}

TEST(SnapshotMaker, MonoFeedsBothSidesAndMoreChannelsGiveTheirFirstTwo) {
  SnapshotMaker mono = MakeSnapshotMaker(48000), six = MakeSnapshotMaker(48000);
  std::vector<float> one, many;
  for (int i = 0; i < 4000; ++i) {
    one.push_back(float(i % 100) / 100);
    // The first channel repeats the mono ramp, the second falls as it rises, and the other four
    // hold 0.5, so mixing any of them in would change the waveforms compared below.
    for (int c = 0; c < 6; ++c) many.push_back(float(c == 0 ? i % 100 : c == 1 ? 99 - i % 100 : 50) / 100);
  }
  PushInterleaved(mono, std::span<const float>(one), 1);
  PushInterleaved(six, std::span<const float>(many), 6);
  HostSnapshot a{}, b{};
  ASSERT_TRUE(MakeSnapshot(mono, 1000, 0, a));
  ASSERT_TRUE(MakeSnapshot(six, 1000, 0, b));
  EXPECT_EQ(std::memcmp(a.waveform[0], a.waveform[1], sizeof a.waveform[0]), 0);
  EXPECT_EQ(std::memcmp(a.waveform[0], b.waveform[0], sizeof a.waveform[0]), 0);
  // The waveform starts at the frame's first sample: 1000 % 100 is 0, so the right side begins at
  // 0.99.
  EXPECT_EQ(b.waveform[1][0], ToSample16(float(99 - 1000 % 100) / 100));
}

TEST(SnapshotMaker, ANaNSampleIsSilenceInTheSpectrumToo) {
  std::vector<float> samples = Interleaved(), zeroed = samples;
  // Left side of sample 5000. One NaN carried into a transform would spoil the whole spectrum, not
  // just one value.
  samples[2 * 5000] = std::numeric_limits<float>::quiet_NaN();
  zeroed[2 * 5000] = 0.0f;
  const std::vector<HostSnapshot> withNaN = Frames(samples, {1000});
  ExpectSame(withNaN, Frames(zeroed, {1000}));
  // 5000 * 60 / 44100 gives frame 6, which starts at 4410 and so has the bad sample 590 samples
  // in. Equal bytes alone would also hold if both spectra were empty.
  EXPECT_GT(withNaN[std::size_t(5000 * kFps / kRate)].spectrum[0][3], 0);  // not blanked
}

// Both limits belong to the range; one step beyond either throws.
TEST(SnapshotMaker, RatesOutsideTheRangeAreRefused) {
  EXPECT_THROW(MakeSnapshotMaker(kLowestRate - 1), std::invalid_argument);
  EXPECT_THROW(MakeSnapshotMaker(kHighestRate + 1), std::invalid_argument);
  EXPECT_NO_THROW(MakeSnapshotMaker(kLowestRate));
  EXPECT_NO_THROW(MakeSnapshotMaker(kHighestRate));
}

}  // namespace
