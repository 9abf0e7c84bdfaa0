// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <climits>

#include "raster/line_shape_by_shape.h"
#include "raster/surface.h"
#include "tests/support/test_support.h"

namespace {

// Plots of a segment on a 64 x 64 surface with the origin moved to (20, 20).
Points LinePlots(int x0, int y0, int x1, int y1) {
  // The shift keeps negative test coordinates on the surface: values from -20 to 43 fit on either
  // axis. Recorded points come back relative to (20, 20), so the expected lists can use the
  // caller's coordinates.
  return RecordPlots(64, 64, 20, 20, [&](Surface surface) {
    WalkLineShapeByShape<RecordingPixel, std::int32_t>(surface, x0 + 20, y0 + 20, x1 + 20, y1 + 20, 0);
  });
}

TEST(DrawLine, PlotsEachPointOnceInOrderFromTheStart) {
  struct Case {
    int x0, y0, x1, y1;
    Points expected;
  };
  // The vectors are compared in order, so a line drawn from the wrong end fails even if it covers
  // the same pixels. A segment whose ends coincide must still give one plot.
  const Case cases[] = {
      {2, 3, 2, 3, {{2, 3}}},
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {3, 0, 0, 0, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
      {0, 5, 0, 0, {{0, 5}, {0, 4}, {0, 3}, {0, 2}, {0, 1}, {0, 0}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 1, 2, {{0, 0}, {1, 1}, {1, 2}}},
      {1, 2, 0, 0, {{1, 2}, {0, 1}, {0, 0}}},
      // An exact half goes toward the end point, so direction matters.
      {0, 0, 2, 1, {{0, 0}, {1, 1}, {2, 1}}},
      {2, 1, 0, 0, {{2, 1}, {1, 0}, {0, 0}}},
      // Steep and shallow lines into every octant.
      {0, 0, -2, -5, {{0, 0}, {0, -1}, {-1, -2}, {-1, -3}, {-2, -4}, {-2, -5}}},
      {0, 0, -4, 1, {{0, 0}, {-1, 0}, {-2, 1}, {-3, 1}, {-4, 1}}},
      {0, 0, 4, -1, {{0, 0}, {1, 0}, {2, -1}, {3, -1}, {4, -1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinePlots(c.x0, c.y0, c.x1, c.y1), c.expected)
        << "(" << c.x0 << "," << c.y0 << ") -> (" << c.x1 << "," << c.y1 << ")";
  }
}

TEST(DrawLine, MinorOffsetIsRoundedWithHalvesTowardTheEnd) {
  // P_k sits floor((2 k minor + major) / (2 major)) minor steps from the start.
  for (int major = 1; major <= 12; ++major) {
    for (int minor = 0; minor <= major; ++minor) {
      const Points plots = LinePlots(0, 0, major, minor);
      // This has to stop the test on a mismatch, since the loop below indexes plots up to major.
      ASSERT_EQ(plots.size(), std::size_t(major + 1));
      for (int k = 0; k <= major; ++k) {
        // For major 5 and minor 2, k = 2 gives (8 + 5) / 10 = 1 and k = 4 gives (16 + 5) / 10 = 2,
        // so the walk passes through (2, 1) and (4, 2).
        EXPECT_EQ(plots[k], std::make_pair(k, (2 * k * minor + major) / (2 * major)))
            << "major " << major << " minor " << minor << " k " << k;
      }
    }
  }
}

TEST(DrawLine, XorTwiceRestoresTheBuffer) {
  TestFrame frame(16, 16, 19);
  for (std::size_t i = 0; i < frame.words.size(); ++i) frame.words[i] = std::uint32_t(i * 2654435761u);
  const auto before = frame.words;
  Surface surface = frame.surface();
  // The last two segments start and end outside the 16 x 16 surface but cross it, so clipping is
  // exercised while the first drawing still changes pixels.
  const int segments[][4] = {{0, 0, 15, 7}, {15, 15, 0, 3}, {3, -4, 9, 30}, {-5, 8, 40, 8}};
  for (const auto& s : segments) {
    surface.DrawLine(s[0], s[1], s[2], s[3], 0x00FF00FF, PlotMode::Xor);
    EXPECT_NE(frame.words, before) << "the segment must change something";
    surface.DrawLine(s[0], s[1], s[2], s[3], 0x00FF00FF, PlotMode::Xor);
    // Restoring the buffer here also lets the next segment be checked against the same saved copy.
    EXPECT_EQ(frame.words, before);
  }
}

TEST(DrawLine, ClipsPointByPointWithoutMovingTheInsidePoints) {
  // (-3, 0) -> (3, 0) on a surface two pixels wide changes (0, 0) and (1, 0) once each.
  TestFrame narrow(2, 1);
  Surface surface = narrow.surface();
  // Xor exposes points that are clamped to the edge instead of skipped: x = -3, -2 and -1 would
  // all fall on (0, 0), making four plots there that cancel to zero.
  surface.DrawLine(-3, 0, 3, 0, 1, PlotMode::Xor);
  EXPECT_EQ(narrow.at(0, 0), 1u);
  EXPECT_EQ(narrow.at(1, 0), 1u);
  EXPECT_TRUE(narrow.GuardsIntact());

  // A segment partly outside lands exactly where it lands on a larger surface.
  TestFrame small(10, 8, 12), large(40, 40);
  Surface smallSurface = small.surface(), largeSurface = large.surface();
  // Both ends lie outside the small surface. Restarting the walk from a clipped end could round
  // the minor steps differently, and the comparison with the larger surface would show it.
  smallSurface.DrawLine(-7, 11, 13, -5, 0xA5, PlotMode::Or);
  largeSurface.DrawLine(-7 + 20, 11 + 20, 13 + 20, -5 + 20, 0xA5, PlotMode::Or);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 12; ++x) {
      // Columns 10 and 11 are padding, as the width is 10 and the pitch 12, so they must remain
      // zero.
      const std::uint32_t expected = x < 10 ? large.at(x + 20, y + 20) : 0u;
      EXPECT_EQ(small.at(x, y), expected) << x << "," << y;
    }
  }
  EXPECT_TRUE(small.GuardsIntact());
}

TEST(DrawLine, WideArithmeticWalksTheSamePoints) {
  // Segments of 2^30 or more are walked in 64 bits; the walk itself must not change.
  for (const auto& s : {std::array{0, 0, 5, 2}, std::array{2, 1, 0, 0}, std::array{0, 5, -3, -9}}) {
    const Points narrow = RecordPlots(64, 64, 20, 20, [&](Surface surface) {
      WalkLineShapeByShape<RecordingPixel, std::int32_t>(surface, s[0] + 20, s[1] + 20, s[2] + 20, s[3] + 20,
                                                         0);
    });
    const Points wide = RecordPlots(64, 64, 20, 20, [&](Surface surface) {
      WalkLineShapeByShape<RecordingPixel, std::int64_t>(surface, s[0] + 20, s[1] + 20, s[2] + 20, s[3] + 20,
                                                         0);
    });
    EXPECT_EQ(narrow, wide);
  }
}

TEST(DrawLine, ASegmentLongerThan2To30StillClipsAndLandsOnItsRow) {
  TestFrame frame(4, 4);
  Surface surface = frame.surface();
  // The segment spans 2^30 + 3 steps, and twice that, 2^31 + 6, no longer fits in a signed 32-bit
  // integer. It ends at x = 3, so all four pixels of row 2 are set and the other rows stay zero.
  surface.DrawLine(-(1 << 30), 2, 3, 2, 7, PlotMode::Or);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.at(x, y), y == 2 ? 7u : 0u) << x << "," << y;
  }
  EXPECT_TRUE(frame.GuardsIntact());
}

}  // namespace
