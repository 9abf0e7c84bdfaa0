// SPDX-License-Identifier: GPL-2.0-or-later
// What the host does to each frame before the module draws over it: the
// background between frames.
#include "core/background.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vortiga;

namespace {

TEST(Background, ClearKeepAndFadeEachWord) {
  const std::vector<std::uint32_t> before = {0x00FF8040, 0xFF7FFF00, 0x00000001, 0xFFFFFFFF};
  struct Case {
    Background background;
    std::vector<std::uint32_t> after;
  };
  const Case cases[] = {
      {Background::Clear, {0, 0, 0, 0}},
      {Background::Keep, before},
      // Each colour byte times 203/256, rounded down; the unused top byte cleared.
      {Background::Fade, {0x00CA6532, 0x0064CA00, 0x00000000, 0x00CACACA}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels = before;
    ApplyBackground(pixels, c.background, 203);
    EXPECT_EQ(pixels, c.after) << int(c.background);
  }
}

TEST(Background, FadeHalvesEveryFiftyMillisecondsAtAnyRate) {
  EXPECT_EQ(FadeFactor(20), 128u);   // one frame is 50 ms
  EXPECT_EQ(FadeFactor(60), 203u);   // 256 / 2^(1/3)
  EXPECT_EQ(FadeFactor(240), 242u);  // 256 / 2^(1/12)
  EXPECT_EQ(FadeFactor(1), 0u);      // a second is twenty half-lives: nothing is left
}

TEST(Background, FadedTrailsDieOut) {
  std::vector<std::uint32_t> pixels(64, 0x00FFFFFF);
  for (int frame = 0; frame < 30; ++frame) ApplyBackground(pixels, Background::Fade, FadeFactor(60));
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(64, 0));  // half a second at 60 fps
}

TEST(Background, TheTableNamesEachOnceAndCodesThemFromZero) {
  // The page reads the names by code, 0, 1, 2, ... until there is none.
  for (std::size_t i = 0; i < kBackgrounds.size(); ++i) {
    const BackgroundEntry& entry = kBackgrounds[i];
    EXPECT_EQ(entry.code, int(i));
    EXPECT_EQ(ParseBackground(entry.name), entry.background);
    EXPECT_EQ(BackgroundName(entry.background), entry.name);
    EXPECT_EQ(BackgroundOfCode(entry.code), entry.background);
    EXPECT_EQ(BackgroundCode(entry.background), entry.code);
  }
  for (const char* name : {"", "Fade", "fade ", "black"}) EXPECT_FALSE(ParseBackground(name)) << name;
  EXPECT_FALSE(BackgroundOfCode(-1));
  EXPECT_FALSE(BackgroundOfCode(int(kBackgrounds.size())));
  EXPECT_EQ(BackgroundName(kDefaultBackground), "fade");
}

TEST(Background, NextCyclesThroughAll) {
  EXPECT_EQ(NextBackground(Background::Clear), Background::Fade);
  EXPECT_EQ(NextBackground(Background::Fade), Background::Keep);
  EXPECT_EQ(NextBackground(Background::Keep), Background::Clear);
}

}  // namespace
