// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the reference walk of a Bresenham segment, shape by shape: one
// line from its start point to its end, the order Surface::DrawLine defines.
// (line_side_by_side.h walks many lines at once to the same points.) The
// pixel operation is a parameter, so each mode gets its own loop without a
// copy of the stepping; DrawLine picks it and the integer width once per line.
#pragma once

#include <cstdint>

#include "raster/surface.h"

// One pass per step along the major axis; the end point is plotted by the
// caller, so every point of the segment reaches Plot exactly once.
template <class PixelOp, bool kYMajor, class Int>
inline void WalkSegmentShapeByShape(const Surface& surface, Int majorPos, Int minorPos, Int majorStep,
                                    Int minorStep, Int major, Int minor, std::uint32_t color) {
  const Int twiceMajor = major + major;
  const Int twiceMinor = minor + minor;
  Int e = twiceMinor - major;
  for (Int remaining = major; remaining > 0; --remaining) {
    if constexpr (kYMajor) {
      PlotPoint<PixelOp>(surface, minorPos, majorPos, color);
    } else {
      PlotPoint<PixelOp>(surface, majorPos, minorPos, color);
    }
    // e stays below 2 * major, so the minor axis moves at most once a pass.
    if (e >= 0) {
      minorPos += minorStep;
      e -= twiceMajor;
    }
    majorPos += majorStep;
    e += twiceMinor;
  }
}

template <class PixelOp, class Int>
inline void WalkLineShapeByShape(const Surface& surface, Int x0, Int y0, Int x1, Int y1,
                                 std::uint32_t color) {
  const Int dx = x1 - x0;
  const Int dy = y1 - y0;
  const Int adx = dx > 0 ? dx : -dx;
  const Int ady = dy > 0 ? dy : -dy;
  // A zero delta steps by -1; that step is never taken, since a zero minor
  // length keeps e negative and a zero major length makes no pass.
  const Int sx = dx > 0 ? 1 : -1;
  const Int sy = dy > 0 ? 1 : -1;
  if (ady > adx) {
    WalkSegmentShapeByShape<PixelOp, true>(surface, y0, x0, sy, sx, ady, adx, color);
  } else {  // a tie goes to x
    WalkSegmentShapeByShape<PixelOp, false>(surface, x0, y0, sx, sy, adx, ady, color);
  }
  PlotPoint<PixelOp>(surface, x1, y1, color);
}
