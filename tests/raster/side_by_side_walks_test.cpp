// SPDX-License-Identifier: GPL-2.0-or-later
// The walks the frame uses to draw many shapes side by side plot exactly the
// points DrawLine and DrawCircle plot, as often: a circle's passes in chunks
// next to other circles, a fan of steep lines row by row, shallow lines on
// their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "raster/circle_shape_by_shape.h"
#include "raster/circle_side_by_side.h"
#include "raster/line_shape_by_shape.h"
#include "raster/line_side_by_side.h"
#include "tests/support/test_support.h"

namespace {

Points Sorted(Points points) {
  std::sort(points.begin(), points.end());
  return points;
}

TEST(SideBySideWalks, CirclePassesInChunksPlotWhatDrawCirclePlots) {
  // Centres inside, near an edge and off the surface; radii through 700.
  const std::pair<int, int> centres[] = {{800, 800}, {3, 800}, {800, 1595}, {-40, -40}};
  for (const auto& [cx, cy] : centres) {
    for (int radius = 0; radius <= 700; radius += radius < 40 ? 1 : 37) {
      for (int chunk : {1, 3, 16, 1000}) {
        const Points expected = RecordPlots(1600, 1600, 0, 0, [&](Surface surface) {
          WalkCircleShapeByShape<RecordingPixel, std::int32_t>(surface, cx, cy, radius, 0);
        });
        const Points side = RecordPlots(1600, 1600, 0, 0, [&](Surface surface) {
          CircleCursor circle = StartCircle(radius);
          for (int kEnd = chunk; !CircleDone(circle); kEnd += chunk) {
            DrawCirclePassesSideBySide<RecordingPixel>(ClipOf(surface), cx, cy, circle, kEnd, 0);
          }
        });
        ASSERT_EQ(Sorted(side), Sorted(expected))
            << "centre " << cx << "," << cy << " radius " << radius << " chunk " << chunk;
      }
    }
  }
}

TEST(SideBySideWalks, RisingLinesPlotWhatDrawLinePlots) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    // Up to two fans' worth of lines from one corner row to random points at
    // or above it, steep and shallow mixed, some ending on the same row.
    const int width = 200, height = 150, y0 = height - 1;
    const int x0 = round % 2 == 0 ? 0 : width - 1;
    const int lines = 1 + int(rng() % (2 * kFanLines));
    std::vector<std::array<int, 2>> ends;
    for (int i = 0; i < lines; ++i)
      ends.push_back({int(rng() % width), y0 - int(rng() % 40) * int(rng() % 4)});
    const Points expected = RecordPlots(width, height, 0, 0, [&](Surface surface) {
      for (const auto& end : ends)
        WalkLineShapeByShape<RecordingPixel, std::int32_t>(surface, x0, y0, end[0], end[1], 0);
    });
    const Points drawn = RecordPlots(width, height, 0, 0, [&](Surface surface) {
      SteepFan fan;
      for (const auto& end : ends) {
        if (IsSteep(x0, y0, end[0], end[1])) {
          AddSteepLine(fan, x0, y0, end[0], end[1]);
          if (fan.count == kFanLines) DrawSteepFanSideBySide<RecordingPixel>(ClipOf(surface), fan, y0, 0);
        } else {
          DrawShallowRisingLineSideBySide<RecordingPixel>(ClipOf(surface), x0, y0, end[0], end[1], 0);
        }
      }
      DrawSteepFanSideBySide<RecordingPixel>(ClipOf(surface), fan, y0, 0);
    });
    ASSERT_EQ(Sorted(drawn), Sorted(expected)) << "round " << round;
  }
}

TEST(SideBySideWalks, RisingLinesClipPointByPoint) {
  // Lines from a start row below the surface, partly left and right of it:
  // only their points inside land, where a larger surface would have them.
  const std::array<int, 4> segments[] = {{-5, 30, 12, 2}, {25, 30, 3, 0}, {2, 40, 10, 5}, {-50, 20, 40, 5}};
  for (const auto& s : segments) {
    const Points expected = RecordPlots(20, 20, 0, 0, [&](Surface surface) {
      WalkLineShapeByShape<RecordingPixel, std::int32_t>(surface, s[0], s[1], s[2], s[3], 0);
    });
    const Points drawn = RecordPlots(20, 20, 0, 0, [&](Surface surface) {
      if (IsSteep(s[0], s[1], s[2], s[3])) {
        SteepFan fan;
        AddSteepLine(fan, s[0], s[1], s[2], s[3]);
        DrawSteepFanSideBySide<RecordingPixel>(ClipOf(surface), fan, s[1], 0);
      } else {
        DrawShallowRisingLineSideBySide<RecordingPixel>(ClipOf(surface), s[0], s[1], s[2], s[3], 0);
      }
    });
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(Sorted(drawn), Sorted(expected)) << s[0] << "," << s[1] << " -> " << s[2] << "," << s[3];
  }
}

}  // namespace
