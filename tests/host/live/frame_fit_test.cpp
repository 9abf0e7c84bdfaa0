// SPDX-License-Identifier: GPL-2.0-or-later
// The frame's size and place on the window: following the window in pixels,
// or fixed and fitted with its aspect kept, and never larger than a texture.
#include "host/live/frame_fit.h"

#include <gtest/gtest.h>

using namespace vortiga;

namespace {

constexpr FrameSize kTexture{16384, 16384};

TEST(FrameFit, TheFrameFollowsTheWindowUnlessFixed) {
  const FrameSize follows = ChooseFrameSize(std::nullopt, {2560, 1440}, kTexture);
  EXPECT_EQ(follows.width, 2560);
  EXPECT_EQ(follows.height, 1440);
  const FrameSize fixed = ChooseFrameSize(FrameSize{320, 240}, {2560, 1440}, kTexture);
  EXPECT_EQ(fixed.width, 320);
  EXPECT_EQ(fixed.height, 240);
  const FrameSize minimised = ChooseFrameSize(FrameSize{320, 240}, {0, 0}, kTexture);
  EXPECT_EQ(minimised.width, 0);
  // Past the largest texture: shrunk, its aspect kept.
  const FrameSize shrunk = ChooseFrameSize(std::nullopt, {7680, 2160}, {4096, 4096});
  EXPECT_EQ(shrunk.width, 4096);
  EXPECT_EQ(shrunk.height, 1152);
}

TEST(FrameFit, AFixedFrameIsFittedAndCentred) {
  struct Case {
    FrameSize frame, window;
    Placement at;
  };
  const Case cases[] = {
      {{320, 240}, {320, 240}, {0, 0, 320, 240}},     // its own size: pixel for pixel
      {{320, 240}, {1280, 720}, {160, 0, 960, 720}},  // wider window: bars left and right
      {{320, 240}, {640, 1000}, {0, 260, 640, 480}},  // taller window: bars above and below
      {{1920, 1080}, {1, 1}, {0, 0, 1, 1}},           // never less than a pixel
      {{3, 1}, {10, 10}, {0, 3, 10, 3}},              // rounded to the nearest pixel: 3.33
      {{1, 3840}, {3840, 2160}, {1919, 0, 1, 2160}},  // a sliver stays a pixel wide
  };
  for (const Case& c : cases) {
    const Placement at = FitFrame(c.frame, c.window);
    EXPECT_EQ(at.x, c.at.x) << c.frame.width << "x" << c.frame.height << " in " << c.window.width;
    EXPECT_EQ(at.y, c.at.y);
    EXPECT_EQ(at.width, c.at.width);
    EXPECT_EQ(at.height, c.at.height);
  }
}

}  // namespace
