// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the reference walk of a midpoint circle, shape by shape: one
// circle's passes from k = 0 out, the order Surface::DrawCircle defines.
// (circle_side_by_side.h interleaves the passes of many circles.) The pixel
// operation is a parameter; DrawCircle picks it and the integer width once
// per circle.
#pragma once

#include <cstdint>

#include "raster/surface.h"

template <class PixelOp, class Int>
inline void WalkCircleShapeByShape(const Surface& surface, Int cx, Int cy, Int radius, std::uint32_t color) {
  Int a = radius;
  Int k = 0;
  Int d = -radius;
  // The test follows the pass, so even a negative radius gets its one pass.
  do {
    // No point is dropped when two coincide: under Xor a point plotted twice
    // cancels, which the inner rings rely on.
    PlotPoint<PixelOp>(surface, cx + k, cy + a, color);
    PlotPoint<PixelOp>(surface, cx - k, cy + a, color);
    PlotPoint<PixelOp>(surface, cx - k, cy - a, color);
    PlotPoint<PixelOp>(surface, cx + k, cy - a, color);
    PlotPoint<PixelOp>(surface, cx + a, cy + k, color);
    PlotPoint<PixelOp>(surface, cx - a, cy + k, color);
    PlotPoint<PixelOp>(surface, cx - a, cy - k, color);
    PlotPoint<PixelOp>(surface, cx + a, cy - k, color);
    d += k + k;
    ++k;
    if (d >= 0) {
      --a;
      d -= a + a;
    }
  } while (k <= a);
}
