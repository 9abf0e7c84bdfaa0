// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the clipping rule at one unsigned comparison per axis, for walks
// that keep the surface in locals of their own (a pixel store might
// otherwise alias the surface's integers and force a reload after it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "raster/surface.h"

struct SurfaceClip {
  std::uint32_t* pixels;
  std::size_t pitch;     // the row pitch as a modular word count, so y * pitch is one multiply
  std::uint32_t width;   // 0 when not positive: a negative size
  std::uint32_t height;  // must not pass as a huge unsigned one
};

inline SurfaceClip ClipOf(const Surface& surface) {
  return {surface.pixels, static_cast<std::size_t>(static_cast<std::ptrdiff_t>(surface.pitch)),
          surface.width > 0 ? static_cast<std::uint32_t>(surface.width) : 0u,
          surface.height > 0 ? static_cast<std::uint32_t>(surface.height) : 0u};
}

inline bool ColumnInside(const SurfaceClip& clip, std::int32_t x) {
  return static_cast<std::uint32_t>(x) < clip.width;
}
inline bool RowInside(const SurfaceClip& clip, std::int32_t y) {
  return static_cast<std::uint32_t>(y) < clip.height;
}

// The words of row y, 0 <= y < height. Formed modulo the address width,
// which on a 64-bit host is the exact y * pitch and on a 32-bit one its low
// half, the plain 32-bit index.
inline std::uint32_t* RowWords(const SurfaceClip& clip, std::int32_t y) {
  const std::size_t offset = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(y)) * clip.pitch;
  return clip.pixels + static_cast<std::ptrdiff_t>(offset);
}
