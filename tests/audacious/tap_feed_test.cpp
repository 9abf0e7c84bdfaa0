// SPDX-License-Identifier: GPL-2.0-or-later
// The Audacious visualization's feed on its own: a made-up player hands the
// tap a file's samples and reports the time heard by Audacious's own rule
// (start + max(in - delay, 0)); the frames the feed picks must be the ones
// for the sample heard, and their snapshots the bytes a stream fed the same
// file in one piece makes.
#include "audacious/tap_feed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/snapshot_maker.h"

using namespace vortiga;

namespace {

constexpr std::int64_t kRate = 44100;

// A stereo sound that never repeats, so a frame a sample off differs.
std::vector<float> Sound(std::int64_t frames) {
  std::vector<float> samples(std::size_t(frames) * 2);
  std::uint32_t state = 12345;
  for (auto& s : samples) {
    state = state * 1664525u + 1013904223u;
    s = float(std::int32_t(state >> 8) - (1 << 23)) / float(1 << 23) * 0.8f;
  }
  return samples;
}

// Audacious's output and its clock, as output.cc keeps them.
struct Player {
  TapFeed feed;
  const std::vector<float>* file = nullptr;
  std::int64_t startMs = 0;   // where the output's count began in the file
  std::int64_t inFrames = 0;  // frames handed on since then
  std::int64_t pos = 0;       // the next frame of the file

  void Open(std::int64_t fromMs) {
    TapStarted(feed, 2, kRate);
    startMs = fromMs;
    inFrames = 0;
    pos = fromMs * kRate / 1000;
  }
  void Seek(std::int64_t toMs) {
    TapFlushed(feed);
    startMs = toMs;
    inFrames = 0;
    pos = toMs * kRate / 1000;
  }
  // Hands on `frames` frames in pieces of odd sizes.
  void Write(std::int64_t frames) {
    const std::int64_t end = std::min<std::int64_t>(pos + frames, std::int64_t(file->size() / 2));
    for (std::int64_t piece = 313; pos < end; piece = piece * 7 % 1021 + 1) {
      const std::int64_t n = std::min(piece, end - pos);
      TapSamples(feed, std::span<const float>(file->data() + pos * 2, std::size_t(n) * 2));
      pos += n;
      inFrames += n;
    }
  }
  std::int64_t TimeMs(std::int64_t delayMs) {
    TapDelay(feed, delayMs);
    return startMs + std::max<std::int64_t>(inFrames * 1000 / kRate - delayMs, 0);
  }
};

// The snapshot a stream fed the file from `from` on in one piece makes for `first`.
HostSnapshot Reference(const std::vector<float>& file, std::int64_t from, std::int64_t first, bool ended) {
  FrameStream stream = MakeFrameStream(kRate, FrameRate{});
  RestartStream(stream, from);
  PushInterleaved(stream, std::span<const float>(file).subspan(std::size_t(from) * 2), 2);
  if (ended) EndStream(stream);
  HostSnapshot out{};
  EXPECT_TRUE(MakeSnapshotAt(stream, first, out)) << "reference for " << first;
  return out;
}

void ExpectSame(const HostSnapshot& a, const HostSnapshot& b, const char* what) {
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a)) << what;
}

TEST(TapFeed, TheFrameHeardIsFoundFromThePlayersClockAndMatchesTheWholeFilesFrame) {
  const auto file = Sound(12 * kRate);
  struct Case {
    const char* what;
    std::int64_t openMs;       // the song opened here
    std::int64_t seekMs;       // -1: no seek
    std::int64_t beforeTap;    // frames played before the tap joined mid-song (0: from the start)
    std::int64_t delayMs;
  };
  const Case cases[] = {
      {"a song from its start", 0, -1, 0, 300},
      {"a song from its start, a short output", 0, -1, 0, 45},
      {"a song resumed part-way", 2500, -1, 0, 300},
      {"after a seek", 0, 7321, 0, 250},
      {"the tap switched on mid-song", 0, -1, 3 * kRate + 17, 300},
  };
  for (const Case& c : cases) {
    Player player;
    player.file = &file;
    player.Open(c.openMs);
    std::int64_t from = c.openMs * kRate / 1000;
    if (c.beforeTap) {
      // Audacious counts on; the tap starts its own count anew.
      player.pos += c.beforeTap;
      player.inFrames += c.beforeTap;
      TapStarted(player.feed, 2, kRate);
      from = player.pos;
    }
    if (c.seekMs >= 0) {
      player.Write(kRate);
      player.Seek(c.seekMs);
      from = c.seekMs * kRate / 1000;
    }
    // Until what we handed on reaches the listener there is nothing to draw.
    player.Write(c.delayMs * kRate / 1000 / 2);
    EXPECT_FALSE(HeardFirst(player.feed, player.TimeMs(c.delayMs))) << c.what;
    int frames = 0;
    for (int step = 0; step < 40; ++step) {
      player.Write(kRate / 50 + step);
      const std::int64_t heard = from + player.inFrames - (c.beforeTap ? c.beforeTap : 0) -
                                 c.delayMs * kRate / 1000;
      const auto first = HeardFirst(player.feed, player.TimeMs(c.delayMs));
      if (!first) continue;
      ++frames;
      EXPECT_LE(*first, heard + (c.beforeTap ? kRate / 1000 : 0)) << c.what;
      EXPECT_GE(*first, heard - kRate / 1000 - LookAheadSamples(kRate)) << c.what;  // whole milliseconds, or held back
      // Audacious tells the time in whole milliseconds: a tap that joins
      // mid-song, between two of them, is placed to the millisecond; the
      // start of a song or a seek, on one, to the sample.
      const std::int64_t misplaced = *player.feed.start - from;
      if (c.beforeTap)
        EXPECT_LE(std::abs(misplaced), kRate / 1000) << c.what;
      else
        EXPECT_EQ(misplaced, 0) << c.what;
      HostSnapshot made{};
      ASSERT_TRUE(MakeHeardSnapshot(player.feed, *first, made)) << c.what;
      const HostSnapshot shown = Reference(file, from, *first - misplaced, false);
      EXPECT_EQ(0, std::memcmp(&made.waveform, &shown.waveform, sizeof made.waveform)) << c.what;
      EXPECT_EQ(0, std::memcmp(&made.spectrum, &shown.spectrum, sizeof made.spectrum)) << c.what;
      if (!misplaced) ExpectSame(made, shown, c.what);
    }
    EXPECT_GT(frames, 30) << c.what;
  }
}

TEST(TapFeed, NothingNewIsDrawnWhileTheClockStandsStillOrStepsBack) {
  const auto file = Sound(4 * kRate);
  Player player;
  player.file = &file;
  player.Open(0);
  player.Write(kRate);
  const auto first = HeardFirst(player.feed, player.TimeMs(200));
  ASSERT_TRUE(first);
  struct Case {
    const char* what;
    std::int64_t delayMs;
  };
  const Case cases[] = {{"paused: the same time again", 200}, {"the output's delay grew", 230}};
  for (const Case& c : cases) EXPECT_FALSE(HeardFirst(player.feed, player.TimeMs(c.delayMs))) << c.what;
  const auto later = HeardFirst(player.feed, player.TimeMs(150));
  ASSERT_TRUE(later);
  EXPECT_GT(*later, *first);
}

TEST(TapFeed, AFrameNeverReachesPastWhatIsHeldUntilTheSongEnds) {
  const auto file = Sound(2 * kRate);
  Player player;
  player.file = &file;
  player.Open(0);
  player.Write(kRate / 2);
  // An output that reports no delay at all: the sample "heard" is the newest.
  auto first = HeardFirst(player.feed, player.TimeMs(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, kRate / 2 - LookAheadSamples(kRate));
  HostSnapshot made{};
  EXPECT_TRUE(MakeHeardSnapshot(player.feed, *first, made));
  // Once the song is over its last frames are made, silence after it, up
  // to the frame of its last sample and none past it.
  player.Write(2 * kRate);
  TapFinished(player.feed);
  first = HeardFirst(player.feed, player.TimeMs(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 2 * kRate - 1);
  ASSERT_TRUE(MakeHeardSnapshot(player.feed, *first, made));
  ExpectSame(made, Reference(file, 0, *first, true), "the frame of the last sample");
  EXPECT_FALSE(HeardFirst(player.feed, player.TimeMs(0)));
  Player again;
  again.file = &file;
  again.Open(0);
  again.Write(2 * kRate);
  TapFinished(again.feed);
  const auto last = HeardFirst(again.feed, again.TimeMs(10));
  ASSERT_TRUE(last);
  ASSERT_TRUE(MakeHeardSnapshot(again.feed, *last, made));
  ExpectSame(made, Reference(file, 0, *last, true), "the last frame of a song");
}

TEST(TapFeed, ANewSongWaitsForItsFirstSampleToBeHeard) {
  const auto file = Sound(3 * kRate);
  Player player;
  player.file = &file;
  player.Open(0);
  player.Write(2 * kRate);
  ASSERT_TRUE(HeardFirst(player.feed, player.TimeMs(300)));
  // The next song opens while the last 300 ms of this one still play out:
  // Audacious reports 0 for it until its own sound is heard.
  player.Open(0);
  player.Write(kRate / 5);
  EXPECT_FALSE(HeardFirst(player.feed, player.TimeMs(300)));
  player.Write(kRate / 5);
  const auto first = HeardFirst(player.feed, player.TimeMs(300));
  ASSERT_TRUE(first);
  EXPECT_LT(*first, kRate / 5);
  HostSnapshot made{};
  ASSERT_TRUE(MakeHeardSnapshot(player.feed, *first, made));
  ExpectSame(made, Reference(file, 0, *first, false), "the new song's first frame");
}

TEST(TapFeed, SoundWaitingForAStartThatIsNotFoundStaysBounded) {
  const auto file = Sound(30 * kRate);
  Player player;
  player.file = &file;
  player.Open(0);
  player.Write(30 * kRate);  // nobody asked the time: the start is never found
  EXPECT_LE(std::int64_t(player.feed.waiting.size()), kMostWaitingSeconds * kRate * 2);
  // When the clock is read at last, the frame heard is still the file's.
  const auto first = HeardFirst(player.feed, player.TimeMs(400));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 30 * kRate - 400 * kRate / 1000);
  HostSnapshot made{};
  ASSERT_TRUE(MakeHeardSnapshot(player.feed, *first, made));
  ExpectSame(made, Reference(file, 0, *first, false), "after a long wait");
}

TEST(TapFeed, RefusesARateTheCoreDoesNotTake) {
  for (const std::int64_t rate : {0LL, 999LL, 768001LL}) {
    TapFeed feed;
    EXPECT_THROW(TapStarted(feed, 2, rate), std::invalid_argument) << rate;
  }
  TapFeed feed;
  EXPECT_THROW(TapStarted(feed, 0, kRate), std::invalid_argument);
}

}  // namespace
