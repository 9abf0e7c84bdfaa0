// SPDX-License-Identifier: GPL-2.0-or-later
// The one sound feed: chunks of at most its size, a short read ends the
// sound, and reading stops as soon as the frame asked for can be made.
#include "core/sound_feed.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vortiga;

namespace {

constexpr std::int64_t kRate = 44100;

// A sound of `length` frames whose samples are their own index, counting each
// read it is asked for.
struct CountingSound {
  std::int64_t length, position = 0;
  std::vector<std::size_t> reads;
};

SoundFeed FeedOf(CountingSound& sound) {
  return MakeSoundFeed([&sound](std::span<float> left, std::span<float> right) {
    sound.reads.push_back(left.size());
    const auto got = std::size_t(std::min<std::int64_t>(std::int64_t(left.size()), sound.length - sound.position));
    for (std::size_t i = 0; i < got; ++i) left[i] = right[i] = float(sound.position + std::int64_t(i)) / 1e6f;
    sound.position += std::int64_t(got);
    return got;
  });
}

TEST(SoundFeed, ReadsUntilTheFrameCanBeMadeAndNoFurther) {
  CountingSound sound{10 * kRate};
  SoundFeed feed = FeedOf(sound);
  FrameStream stream = MakeFrameStream(kRate, FrameRate{30, 1});
  const std::int64_t first = 20000;
  FeedUntilMakeable(feed, stream, first);
  EXPECT_TRUE(CanMakeAt(stream, first));
  EXPECT_FALSE(Ended(stream));
  EXPECT_LT(HeldEnd(stream) - (first + LookAheadSamples(kRate)), std::int64_t(kFeedChunkFrames));
  for (const std::size_t read : sound.reads) EXPECT_EQ(read, kFeedChunkFrames);
}

TEST(SoundFeed, AShortReadEndsTheSoundAndNothingIsReadAfter) {
  CountingSound sound{5000};
  SoundFeed feed = FeedOf(sound);
  FrameStream stream = MakeFrameStream(kRate, FrameRate{30, 1});
  EXPECT_EQ(FeedChunk(feed, stream), kFeedChunkFrames);
  EXPECT_EQ(FeedChunk(feed, stream), 5000 - kFeedChunkFrames);
  EXPECT_TRUE(Ended(stream));
  EXPECT_EQ(LastChunk(feed).left.size(), 5000 - kFeedChunkFrames);
  EXPECT_FLOAT_EQ(LastChunk(feed).left[0], float(kFeedChunkFrames) / 1e6f);
  EXPECT_EQ(FeedChunk(feed, stream), 0u);
  EXPECT_EQ(sound.reads.size(), 2u);
  // A frame past the end is makeable (silence) without reading more.
  FeedUntilMakeable(feed, stream, 100000);
  EXPECT_EQ(sound.reads.size(), 2u);
}

TEST(SoundFeed, FeedUntilHeldNeverReadsPastTheIndex) {
  for (const std::int64_t index : {std::int64_t(1), std::int64_t(4096), std::int64_t(4097), std::int64_t(10000)}) {
    CountingSound sound{kRate};
    SoundFeed feed = FeedOf(sound);
    FrameStream stream = MakeFrameStream(kRate, FrameRate{30, 1});
    FeedUntilHeld(feed, stream, index);
    EXPECT_EQ(HeldEnd(stream), index);
    EXPECT_FALSE(Ended(stream)) << index;  // a read cut short on purpose is not the end
  }
}

TEST(SoundFeed, FeedStartReachesBackByTheHistoryNotBeforeZero) {
  const std::int64_t history = HistorySamples(kRate);
  EXPECT_EQ(FeedStart(0, kRate), 0);
  EXPECT_EQ(FeedStart(history - 1, kRate), 0);
  EXPECT_EQ(FeedStart(history, kRate), 0);
  EXPECT_EQ(FeedStart(history + 5, kRate), 5);
}

}  // namespace
