// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>

#include "raster/circle_shape_by_shape.h"
#include "raster/surface.h"
#include "tests/support/test_support.h"

namespace {

// Plots of a circle about (0, 0), recorded on a surface large enough to hold it.
Points CirclePlots(int radius) {
  // The surface must contain the whole circle, because Passes counts in groups of eight and a
  // clipped point would shift the groups after it. Radius 3 gives a 9 x 9 surface with its centre
  // at (4, 4), so the plots span 1 to 7 and leave a one-pixel margin.
  const int extent = radius < 0 ? -radius : radius;
  const int size = 2 * extent + 3;
  return RecordPlots(size, size, extent + 1, extent + 1, [&](Surface surface) {
    WalkCircleShapeByShape<RecordingPixel, std::int32_t>(surface, extent + 1, extent + 1, radius, 0);
  });
}

// The (k, a) of every pass, read off the first of its eight plots, (cx + k, cy + a).
std::vector<std::pair<int, int>> Passes(const Points& plots) {
  std::vector<std::pair<int, int>> passes;
  for (std::size_t i = 0; i < plots.size(); i += 8) passes.push_back(plots[i]);
  return passes;
}

TEST(DrawCircle, PassesFollowTheMidpointTable) {
  // For radius 4 and k = 3 the limit is 16 - 3 * 2 = 10. Since 3 * 2 = 6 is below it and 4 * 3 =
  // 12 is not, a is 3.
  const std::map<int, std::vector<std::pair<int, int>>> table = {
      {0, {{0, 0}}},
      {1, {{0, 1}, {1, 1}}},
      {2, {{0, 2}, {1, 2}}},
      {3, {{0, 3}, {1, 3}, {2, 3}}},
      {4, {{0, 4}, {1, 4}, {2, 4}, {3, 3}}},
      {5, {{0, 5}, {1, 5}, {2, 5}, {3, 4}, {4, 4}}},
      {6, {{0, 6}, {1, 6}, {2, 6}, {3, 5}, {4, 5}}},
      {7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}, {4, 6}, {5, 5}}},
      {8, {{0, 8}, {1, 8}, {2, 8}, {3, 8}, {4, 7}, {5, 7}, {6, 6}}},
      {10, {{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 9}, {5, 9}, {6, 8}, {7, 8}}},
  };
  for (const auto& [radius, passes] : table) {
    const Points plots = CirclePlots(radius);
    // Passes samples one plot in eight, so the total is checked as well: the four passes of radius
    // 4 must record 32 plots.
    EXPECT_EQ(plots.size(), 8 * passes.size()) << "radius " << radius;
    EXPECT_EQ(Passes(plots), passes) << "radius " << radius;
  }
}

TEST(DrawCircle, EachPassPlotsItsEightPointsInOrder) {
  // With k and a from the pass, the order is (k, a), (-k, a), (-k, -a), (k, -a) and then the same
  // signs with the coordinates swapped. At k = 0 the mirror images coincide, so the first row
  // names each axis point twice.
  const Points expected = {
      {0, 3}, {0, 3},  {0, -3},  {0, -3}, {3, 0}, {-3, 0}, {-3, 0},  {3, 0},
      {1, 3}, {-1, 3}, {-1, -3}, {1, -3}, {3, 1}, {-3, 1}, {-3, -1}, {3, -1},
      {2, 3}, {-2, 3}, {-2, -3}, {2, -3}, {3, 2}, {-3, 2}, {-3, -2}, {3, -2},
  };
  EXPECT_EQ(CirclePlots(3), expected);
}

TEST(DrawCircle, PassCountAndErrorTermHoldForLargeRadii) {
  // a of pass k is the largest a with a (a - 1) < r^2 - k (k - 1); passes run while k <= a.
  for (int radius : {11, 29, 100, 240, 1000}) {
    const auto passes = Passes(CirclePlots(radius));
    for (const auto& [k, a] : passes) {
      const long long limit = 1LL * radius * radius - 1LL * k * (k - 1);
      // The two bounds together pin a to one value: a satisfies the inequality and a + 1 does not.
      // At radius 100 and k = 71 the limit is 10000 - 4970 = 5030, which lies between 71 * 70 =
      // 4970 and 72 * 71 = 5112, so a is 71.
      EXPECT_LT(1LL * a * (a - 1), limit) << radius << " k " << k;
      EXPECT_GE(1LL * (a + 1) * a, limit) << radius << " k " << k;
      EXPECT_LE(k, a);
    }
    // Pass k + 1 exists exactly when its a would still be at least k + 1, that is 2 k (k + 1) < r^2.
    for (std::size_t i = 0; i < passes.size(); ++i) {
      const long long k = passes[i].first;
      EXPECT_EQ(2 * k * (k + 1) < 1LL * radius * radius, i + 1 < passes.size()) << radius << " k " << k;
    }
    // At k = 70, 2 * 70 * 71 = 9940 is below 10000, so pass 71 runs; at k = 71 the product is
    // 10224 and the walk ends. Passes 0 to 71 make 72.
    if (radius == 100) EXPECT_EQ(passes.size(), 72u);
  }
}

TEST(DrawCircle, RepeatedPointsCancelUnderXor) {
  struct Case {
    int radius;
    std::set<std::pair<int, int>> changed;  // pixels an Xor circle changes, about (0, 0)
  };
  // A pixel plotted an even number of times returns to its old value. Radius 0 hits the centre
  // eight times, radius 1 hits its axis and diagonal points twice each, and -3 hits its four axis
  // points twice. In radius 2 the pass (1, 2) has eight distinct points, and those remain.
  const Case cases[] = {
      {0, {}},
      {1, {}},
      {2, {{1, 2}, {-1, 2}, {1, -2}, {-1, -2}, {2, 1}, {-2, 1}, {2, -1}, {-2, -1}}},
      {-3, {}},
  };
  for (const Case& c : cases) {
    TestFrame frame(21, 21);
    Surface surface = frame.surface();
    surface.DrawCircle(10, 10, c.radius, 0xFF, PlotMode::Xor);
    std::set<std::pair<int, int>> changed;
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 21; ++x) {
        if (frame.at(x, y) != 0) changed.emplace(x - 10, y - 10);
      }
    }
    EXPECT_EQ(changed, c.changed) << "radius " << c.radius;
  }
}

TEST(DrawCircle, SmallAndNegativeRadiiUnderOr) {
  struct Case {
    int radius;
    std::set<std::pair<int, int>> drawn;
  };
  // Or is unaffected by repeated plots, so these sets show the pixels that cancel out under Xor.
  const Case cases[] = {
      {0, {{0, 0}}},
      {1, {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}},
      {-3, {{0, 3}, {0, -3}, {3, 0}, {-3, 0}}},
  };
  for (const Case& c : cases) {
    TestFrame frame(21, 21, -1, 0x100);
    Surface surface = frame.surface();
    surface.DrawCircle(10, 10, c.radius, 0x1, PlotMode::Or);
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 21; ++x) {
        // The background bit 0x100 differs from the plotted bit 0x1, so a drawn pixel must read
        // 0x101; storing the colour instead of combining it would leave 0x1.
        const bool drawn = c.drawn.count({x - 10, y - 10}) > 0;
        EXPECT_EQ(frame.at(x, y), drawn ? 0x101u : 0x100u)
            << "radius " << c.radius << " at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(CirclePlots(-3).size(), 8u) << "a negative radius gets exactly one pass";
}

TEST(DrawCircle, ConcentricCirclesShareNoPixel) {
  std::map<std::pair<int, int>, int> owner;
  for (int radius = 0; radius <= 40; ++radius) {
    for (const auto& point : CirclePlots(radius)) {
      // emplace keeps the first radius that claimed a pixel. A circle may meet its own pixels
      // again, as its axis points do, but not those of a smaller radius.
      const auto [it, inserted] = owner.emplace(point, radius);
      EXPECT_TRUE(inserted || it->second == radius)
          << "radius " << radius << " and " << it->second << " share " << point.first << "," << point.second;
    }
  }
}

TEST(DrawCircle, XorTwiceRestoresAndOutsidePointsAreSkipped) {
  TestFrame frame(9, 7, 11);
  // Varied contents in every word, padding and guards included, let the comparison with the saved
  // copy notice a change at any position.
  for (std::size_t i = 0; i < frame.words.size(); ++i) frame.words[i] = std::uint32_t(i * 0x9E3779B1u);
  const auto before = frame.words;
  Surface surface = frame.surface();
  surface.DrawCircle(4, 3, 5, 0xF0F0F0F0, PlotMode::Xor);
  // Most of this circle is clipped: its points at offset 5 miss the 9 x 7 surface on all sides.
  // The pass (3, 4) still reaches the four corner pixels once each, so the first drawing leaves a
  // visible change.
  EXPECT_NE(frame.words, before);
  surface.DrawCircle(4, 3, 5, 0xF0F0F0F0, PlotMode::Xor);
  EXPECT_EQ(frame.words, before);

  // Radius 5 about (0, 0) on a 3 x 3 surface: every point lies outside.
  TestFrame tiny(3, 3);
  Surface tinySurface = tiny.surface();
  tinySurface.DrawCircle(0, 0, 5, 0xFFFFFFFF, PlotMode::Set);
  EXPECT_TRUE(std::all_of(tiny.words.begin() + TestFrame::kGuard, tiny.words.end() - TestFrame::kGuard,
                          [](std::uint32_t w) { return w == 0; }));
  // The untouched surface above is due to clipping, not to an empty walk: radius 5 has five passes
  // of eight plots.
  EXPECT_EQ(CirclePlots(5).size(), 40u);
}

TEST(DrawCircle, PartlyOutsideLandsWhereALargerSurfaceWouldHaveIt) {
  TestFrame small(12, 10, 13), large(60, 60);
  Surface smallSurface = small.surface(), largeSurface = large.surface();
  smallSurface.DrawCircle(2, 8, 9, 0x3C, PlotMode::Xor);
  largeSurface.DrawCircle(22, 28, 9, 0x3C, PlotMode::Xor);
  for (int y = 0; y < 10; ++y) {
    // Both centres differ by (20, 20), hence the shifted lookup. Column 12 is the padding word of
    // a row with width 12 and pitch 13, and must stay zero.
    for (int x = 0; x < 13; ++x)
      EXPECT_EQ(small.at(x, y), x < 12 ? large.at(x + 20, y + 20) : 0u) << x << "," << y;
  }
  EXPECT_TRUE(small.GuardsIntact());
}

TEST(DrawCircle, CentresAndRadiiAtTheEndsOfThe32BitRangeWriteNothingOutside) {
  // Taken in 64-bit arithmetic: nothing wraps around onto the surface.
  struct Case {
    std::int32_t cx, cy, radius;
  };
  // In 32 bits, INT32_MIN - 5 would wrap to a large positive coordinate. A radius of INT32_MIN
  // also stays cheap to test, because a negative radius stops after one pass.
  const Case cases[] = {
      {INT32_MAX, INT32_MAX, 3}, {INT32_MIN, 2, 3}, {2, INT32_MIN, -5},
      {INT32_MAX, 0, INT32_MIN}, {0, 0, INT32_MIN}, {INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const Case& c : cases) {
    TestFrame frame(4, 4);
    Surface surface = frame.surface();
    surface.DrawCircle(c.cx, c.cy, c.radius, 0xFFFFFFFF, PlotMode::Set);
    EXPECT_TRUE(std::all_of(frame.words.begin() + TestFrame::kGuard, frame.words.end() - TestFrame::kGuard,
                            [](std::uint32_t w) { return w == 0; }))
        << c.cx << "," << c.cy << " r " << c.radius;
    EXPECT_TRUE(frame.GuardsIntact());
  }
  // The same wide walk still draws a plain circle exactly.
  const Points narrow = CirclePlots(7);
  // These are the size and centre CirclePlots derives for radius 7 (2 * 7 + 3 = 17 and 7 + 1 = 8),
  // so the two records can be compared plot by plot, order included.
  const Points wide = RecordPlots(
      17, 17, 8, 8, [](Surface s) { WalkCircleShapeByShape<RecordingPixel, std::int64_t>(s, 8, 8, 7, 0); });
  EXPECT_EQ(narrow, wide);
}

}  // namespace
