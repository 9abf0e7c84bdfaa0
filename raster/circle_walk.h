// raster: the walk of a midpoint circle, with the pixel operation as a
// parameter. Surface::DrawCircle picks the operation and the integer width
// once per circle.
#pragma once

#include <cstdint>

#include "raster/surface.h"

template <class PixelOp, class Int>
inline void WalkCircle(const Surface& surface, Int cx, Int cy, Int radius, std::uint32_t color) {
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
