// SPDX-License-Identifier: GPL-2.0-or-later
// raster: how a plotted colour meets the pixel already in the buffer.
//
// The mode arrives as a plain signed 32-bit integer from the caller; any value
// other than 0, 1 and 2 stores the colour outright. Each operation is a tiny
// type so that a rasterizer picks it once per shape and its per-point loop
// carries no branch on the mode.
#pragma once

#include <cstdint>

enum class PlotMode : std::int32_t { Xor = 0, Or = 1, And = 2, Set = 3 };

struct XorPixel {
  static void Apply(std::uint32_t& pixel, std::uint32_t color) { pixel ^= color; }
};
struct OrPixel {
  static void Apply(std::uint32_t& pixel, std::uint32_t color) { pixel |= color; }
};
struct AndPixel {
  static void Apply(std::uint32_t& pixel, std::uint32_t color) { pixel &= color; }
};
// A store that never reads the old word.
struct SetPixel {
  static void Apply(std::uint32_t& pixel, std::uint32_t color) { pixel = color; }
};

// Calls body(PixelOp{}) with the operation `mode` stands for.
template <class Body>
inline void WithPixelOp(PlotMode mode, Body&& body) {
  switch (mode) {
    case PlotMode::Xor:
      body(XorPixel{});
      return;
    case PlotMode::Or:
      body(OrPixel{});
      return;
    case PlotMode::And:
      body(AndPixel{});
      return;
    default:  // 3 and every other value, negative ones included
      body(SetPixel{});
      return;
  }
}
