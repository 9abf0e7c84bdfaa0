// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <climits>

#include "raster/surface.h"
#include "tests/support/test_support.h"

namespace {

// With these two words the four modes give four different results, none equal to the old word: Xor
// 0x1D3B5687, Or 0x1F3F56FF, And 0x02040078, and the colour itself.
constexpr std::uint32_t kOld = 0x12345678;
constexpr std::uint32_t kColor = 0x0F0F00FF;

TEST(Plot, ModesCombineTheColourWithTheOldWord) {
  struct Case {
    std::int32_t mode;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {0, kOld ^ kColor},
      {1, kOld | kColor},
      {2, kOld & kColor},
      // Every value past And stores the colour, negative ones included.
      {3, kColor},
      {4, kColor},
      {255, kColor},
      {-1, kColor},
      {-2, kColor},
      {INT32_MIN, kColor},
      {INT32_MAX, kColor},
  };
  for (const Case& c : cases) {
    TestFrame frame(3, 3, -1, kOld);
    Surface surface = frame.surface();
    // The coordinates differ, so swapping x and y would write (2, 1) and fail both checks below.
    surface.Plot(1, 2, kColor, static_cast<PlotMode>(c.mode));
    EXPECT_EQ(frame.at(1, 2), c.expected) << "mode " << c.mode;
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 3; ++x) {
        if (x != 1 || y != 2)
          EXPECT_EQ(frame.at(x, y), kOld) << "mode " << c.mode << " touched " << x << "," << y;
      }
    }
  }
}

TEST(Plot, RepeatedPlotsFollowTheAlgebraOfEachMode) {
  // Each call starts from a fresh one-pixel frame holding kOld, so the result depends on nothing
  // but the two modes and their order.
  auto twice = [](PlotMode first, PlotMode second) {
    TestFrame frame(1, 1, -1, kOld);
    Surface surface = frame.surface();
    surface.Plot(0, 0, kColor, first);
    surface.Plot(0, 0, kColor, second);
    return frame.at(0, 0);
  };
  EXPECT_EQ(twice(PlotMode::Xor, PlotMode::Xor), kOld);
  EXPECT_EQ(twice(PlotMode::Or, PlotMode::Or), kOld | kColor);
  EXPECT_EQ(twice(PlotMode::And, PlotMode::And), kOld & kColor);
  // Or sets the colour's bits and Xor then clears them: 0x1F3F56FF becomes 0x10305600, the old
  // word without those bits.
  EXPECT_EQ(twice(PlotMode::Or, PlotMode::Xor), kOld & ~kColor);
}

TEST(Plot, ClipsEachPointToTheSurface) {
  struct Case {
    std::int32_t x, y;
    bool drawn;
  };
  // (4, 2) is the last pixel inside. (5, 0) would fall on padding, and (0, 3) on word 21, just
  // past the three rows of seven.
  const Case cases[] = {
      {0, 0, true},          {4, 2, true},          {5, 0, false},         {0, 3, false},
      {-1, 0, false},        {0, -1, false},        {INT32_MIN, 0, false}, {0, INT32_MIN, false},
      {INT32_MAX, 0, false}, {0, INT32_MAX, false}, {5, 2, false},         {-1, -1, false},
  };
  for (const Case& c : cases) {
    // Pitch 7: words 5 and 6 of each row are padding the module must never touch.
    TestFrame frame(5, 3, 7);
    Surface surface = frame.surface();
    surface.Plot(c.x, c.y, kColor, PlotMode::Set);
    // The count includes padding, so a result of 1 together with the pixel check below rules out a
    // second write between the guards.
    std::size_t changed = 0;
    for (std::size_t i = TestFrame::kGuard; i < frame.words.size() - TestFrame::kGuard; ++i) {
      changed += frame.words[i] != 0;
    }
    EXPECT_EQ(changed, c.drawn ? 1u : 0u) << c.x << "," << c.y;
    if (c.drawn) EXPECT_EQ(frame.at(c.x, c.y), kColor) << "pixel (x, y) is word y * pitch + x";
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST(Plot, EmptySurfacesRejectEveryPoint) {
  // Negative sizes matter because -1 read as unsigned is the largest 32-bit value and would admit
  // any x or y from 0 up.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {0, 4}, {4, 0}, {-1, 4}, {4, -1}, {INT32_MIN, INT32_MIN}};
  for (const auto& [w, h] : sizes) {
    std::vector<std::uint32_t> buffer(16, kOld);
    Surface surface{buffer.data(), w, h, 4};
    // The buffer has room for 4 x 4 words, so a wrongly accepted point from 0 to 3 would show as a
    // changed word; -1 and 4 add a ring around it.
    for (int y = -1; y <= 4; ++y) {
      for (int x = -1; x <= 4; ++x) surface.Plot(x, y, kColor, PlotMode::Set);
    }
    EXPECT_EQ(buffer, std::vector<std::uint32_t>(16, kOld)) << w << " x " << h;
  }
}

}  // namespace
