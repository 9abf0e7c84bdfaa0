// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the drawing surface laid over the host's pixel buffer.
//
// A Surface is the host's buffer seen as four numbers: where row 0 starts,
// how many pixels of a row and how many rows may be drawn, and the row pitch
// in pixels. It owns nothing and checks nothing on its own; every operation
// clips each point by itself (0 <= x < width, 0 <= y < height) and nothing
// larger, so a shape partly outside still walks all of its points and its
// inside points land exactly where they would on a bigger surface.
// Promises: no allocation, no global state, no floating point, no word
// outside the width x height pixels is read or written, whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/plot_mode.h"

struct Surface {
  std::uint32_t* pixels;
  std::int32_t width;
  std::int32_t height;
  std::int32_t pitch;  // in pixels; the host may hand us a pitch wider than the row

  // Combines one colour into pixel (x, y) under `mode`; a point off the surface is skipped.
  void Plot(std::int32_t x, std::int32_t y, std::uint32_t color, PlotMode mode);

  // Bresenham segment from (x0, y0) to (x1, y1), both end points included,
  // every point plotted exactly once, in order from the start point.
  void DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t color,
                PlotMode mode);

  // Midpoint circle outline, eight plots per pass; repeated points are not
  // removed, so under Xor the axis and diagonal points cancel.
  void DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint32_t color, PlotMode mode);
};

static_assert(sizeof(std::uint32_t) == 4, "pixels are 32-bit words");

// The one place that decides whether a rasterizer's point is drawn (clip.h
// states the same rule for the walks that draw shapes side by side). Coord is int32_t for
// everything the frame draws; the rasterizers widen it to int64_t only for
// shapes whose arithmetic would leave 32 bits, so such points still clip here
// instead of wrapping onto the surface.
template <class PixelOp, class Coord>
inline void PlotPoint(const Surface& surface, Coord x, Coord y, std::uint32_t color) {
  if (x < 0 || y < 0 || x >= surface.width || y >= surface.height) return;
  // Formed in 64 bits so that no product can overflow; on a 32-bit host the
  // low half is all that is kept, which is the plain 32-bit index.
  const auto index = static_cast<std::ptrdiff_t>(static_cast<std::int64_t>(y) * surface.pitch + x);
  PixelOp::Apply(surface.pixels[index], color);
}

inline void Surface::Plot(std::int32_t x, std::int32_t y, std::uint32_t color, PlotMode mode) {
  WithPixelOp(mode, [&](auto op) { PlotPoint<decltype(op)>(*this, x, y, color); });
}
