// SPDX-License-Identifier: GPL-2.0-or-later
// The VLC visualization's portable part: which frames it draws from VLC's
// blocks, and the date each picture gets, through pauses, seeks, late
// pictures and the end of the sound. The pixels are drawn by the real module.
#include "vlc/visual_feed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "host/platform/module_loader.h"

namespace vortiga {
namespace {

constexpr std::int64_t kStart = 1'000'000'000;  // VLC's clock when the first block is heard

DrawFrameRoutine Module() {
  static const LoadedModule module = LoadModule(VORTIGA_MODULE_PATH);
  return module.queryModule()->drawFrame;
}

// Stereo float samples of a chord that changes every frame.
std::vector<float> Sound(std::int64_t frames, std::int64_t rate, std::int64_t from = 0) {
  std::vector<float> samples;
  for (std::int64_t i = from; i < from + frames; ++i) {
    const double t = double(i) / double(rate);
    samples.push_back(float(0.6 * std::sin(2 * M_PI * (200 + 300 * t) * t)));
    samples.push_back(float(0.4 * std::sin(2 * M_PI * 70 * t)));
  }
  return samples;
}

std::int64_t Stamp(std::int64_t index, std::int64_t rate, std::int64_t start = kStart) {
  return start + index * 1'000'000 / rate;
}

// Feeds `total` frames in blocks of `block`, stamped as VLC stamps them,
// and collects every frame drawn (dates never late: now is 0).
struct Drawn {
  std::vector<FramePlace> places;
  std::vector<std::vector<std::uint32_t>> pictures;
};

void DrawAll(VisualFeed& feed, Drawn& drawn, std::int64_t now = 0) {
  while (auto place = DrawReadyFrame(feed, now)) {
    drawn.places.push_back(*place);
    drawn.pictures.push_back(feed.pipeline.pixels);
  }
}

void FeedStamped(VisualFeed& feed, Drawn& drawn, std::int64_t from, std::int64_t total, std::int64_t block,
                 std::int64_t start, std::int64_t soundFrom) {
  const std::int64_t rate = feed.stream.rate;
  for (std::int64_t at = 0; at < total; at += block) {
    const std::int64_t size = std::min(block, total - at);
    const auto samples = Sound(size, rate, soundFrom + at);
    FeedBlock(feed, samples, 2, Stamp(from + at, rate, start));
    DrawAll(feed, drawn);
  }
}

VisualFeed Feed(std::int64_t rate, Background background = Background::Clear) {
  return MakeVisualFeed(rate, FrameRate{30, 1}, FrameSize{64, 48}, Module(), background);
}

TEST(VisualFeed, EveryFrameOfTheSoundDatedWhenItsFirstSampleIsHeard) {
  struct Case {
    std::int64_t rate, block;
  } cases[] = {{48000, 1024}, {44100, 4410}, {44100, 7}, {8000, 8000}, {96000, 480}};
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz in blocks of " << c.block);
    VisualFeed feed = Feed(c.rate);
    Drawn drawn;
    const std::int64_t total = c.rate * 3 / 2;
    FeedStamped(feed, drawn, 0, total, c.block, kStart, 0);
    EndOfRun(feed);
    DrawAll(feed, drawn);
    ASSERT_EQ(std::int64_t(drawn.places.size()), FramesCovering(total, c.rate, FrameRate{30, 1}));
    for (std::size_t n = 0; n < drawn.places.size(); ++n) {
      const FramePlace& place = drawn.places[n];
      EXPECT_EQ(place.run, 0);
      EXPECT_EQ(place.frame, std::int64_t(n));
      EXPECT_EQ(place.first, FrameFirstSample(std::int64_t(n), c.rate, 30));
      EXPECT_EQ(place.date, Stamp(place.first, c.rate)) << "frame " << n;
    }
  }
}

TEST(VisualFeed, TheSameFramesWhateverTheBlocks) {
  VisualFeed whole = Feed(48000, Background::Fade), pieces = Feed(48000, Background::Fade);
  Drawn a, b;
  FeedStamped(whole, a, 0, 48000, 48000, kStart, 0);
  FeedStamped(pieces, b, 0, 48000, 333, kStart, 0);
  ASSERT_EQ(a.pictures.size(), b.pictures.size());
  EXPECT_TRUE(a.pictures == b.pictures);
  // Not all black: the module drew them.
  EXPECT_NE(std::count(a.pictures.back().begin(), a.pictures.back().end(), 0u), std::ptrdiff_t(64 * 48));
}

TEST(VisualFeed, APauseShiftsTheDatesAndKeepsTheSamples) {
  const std::int64_t rate = 48000, pause = 7'000'000;
  VisualFeed paused = Feed(rate), straight = Feed(rate);
  Drawn p, s;
  FeedStamped(paused, p, 0, rate / 2, 960, kStart, 0);
  FeedStamped(paused, p, rate / 2, rate / 2, 960, kStart + pause, rate / 2);  // heard 7 s later
  FeedStamped(straight, s, 0, rate, 960, kStart, 0);
  ASSERT_EQ(p.places.size(), s.places.size());
  EXPECT_TRUE(p.pictures == s.pictures) << "the samples counted on across the pause";
  for (std::size_t n = 0; n < p.places.size(); ++n) {
    EXPECT_EQ(p.places[n].first, s.places[n].first);
    const std::int64_t shift = p.places[n].first >= rate / 2 ? pause : 0;
    EXPECT_EQ(p.places[n].date, s.places[n].date + shift) << "frame " << n;
  }
}

TEST(VisualFeed, ASeekStartsARunAsIfFromTheStart) {
  // After a seek the frames are those of a new feed on the sound from the
  // seek point: silence before it, a black picture under the first frame.
  for (const Background background : {Background::Clear, Background::Keep}) {
    const std::int64_t rate = 44100, seekTo = 3 * rate;
    VisualFeed seeked = Feed(rate, background), fresh = Feed(rate, background);
    Drawn a, b;
    FeedStamped(seeked, a, 0, rate / 3, 1024, kStart, 0);
    const std::size_t before = a.places.size();
    RestartRun(seeked);
    FeedStamped(seeked, a, 0, rate / 2, 1024, kStart + 5'000'000, seekTo);
    FeedStamped(fresh, b, 0, rate / 2, 1024, kStart + 5'000'000, seekTo);
    ASSERT_EQ(a.places.size() - before, b.places.size());
    for (std::size_t n = 0; n < b.places.size(); ++n) {
      const FramePlace& place = a.places[before + n];
      EXPECT_EQ(place.run, 1);
      EXPECT_EQ(place.frame, b.places[n].frame);
      EXPECT_EQ(place.first, b.places[n].first);
      EXPECT_EQ(place.date, b.places[n].date);
      EXPECT_TRUE(a.pictures[before + n] == b.pictures[n]) << "frame " << n << " after the seek";
    }
  }
}

TEST(VisualFeed, LatePicturesAreLetGoOfAndTheRestKeepTheirPlaces) {
  const std::int64_t rate = 48000;
  VisualFeed feed = Feed(rate);
  Drawn drawn;
  const auto samples = Sound(rate, rate);
  FeedBlock(feed, samples, 2, kStart);
  // Now is the date of frame 10's first sample plus one: frames 0 to 10 are late.
  DrawAll(feed, drawn, Stamp(FrameFirstSample(10, rate, 30), rate) + 1);
  ASSERT_FALSE(drawn.places.empty());
  EXPECT_EQ(feed.late, 11);
  EXPECT_EQ(drawn.places.front().frame, 11);
  EXPECT_EQ(drawn.places.front().first, FrameFirstSample(11, rate, 30));
}

TEST(VisualFeed, BlocksWithoutAStampFollowTheOneBefore) {
  const std::int64_t rate = 48000;
  VisualFeed feed = Feed(rate);
  Drawn drawn;
  for (std::int64_t at = 0; at < rate; at += 4800) {
    const auto samples = Sound(4800, rate, at);
    FeedBlock(feed, samples, 2, at == 0 ? kStart : 0);
    DrawAll(feed, drawn);
  }
  ASSERT_GT(drawn.places.size(), 20u);
  for (const FramePlace& place : drawn.places) EXPECT_EQ(place.date, Stamp(place.first, rate));
}

TEST(VisualFeed, WithoutAModuleThePicturesAreBlack) {
  VisualFeed feed = MakeVisualFeed(48000, FrameRate{30, 1}, FrameSize{32, 24}, nullptr, Background::Fade);
  Drawn drawn;
  FeedStamped(feed, drawn, 0, 48000, 4800, kStart, 0);
  ASSERT_FALSE(drawn.places.empty());
  for (const auto& picture : drawn.pictures) {
    EXPECT_EQ(picture.size(), 32u * 24u);
    EXPECT_EQ(std::count(picture.begin(), picture.end(), 0u), std::ptrdiff_t(picture.size()));
  }
}

TEST(VisualFeed, RatesTheCoreRefuses) {
  for (const std::int64_t rate : {0, 999, 768001}) {
    EXPECT_THROW(MakeVisualFeed(rate, FrameRate{30, 1}, FrameSize{8, 8}, nullptr, Background::Clear),
                 std::invalid_argument)
        << rate;
  }
}

}  // namespace
}  // namespace vortiga
