// SPDX-License-Identifier: GPL-2.0-or-later
// raster: the fast walk of midpoint circles, side by side: a few passes of
// each at a time, so that circles about one centre that lie close together
// reach the same rows while those are in cache (the reference walk, one
// circle at a time, is circle_shape_by_shape.h).
//
// Each circle makes exactly DrawCircle's passes and plots the same eight
// points in each, a repeated point twice, so under Xor it still cancels.
// Circles about one centre with the same radius reach any pixel in the same
// pass, and no pixel in two different passes; so drawing the passes below
// some k of one group's circles, then of the next group's, keeps every pixel's
// operations in the order of drawing the groups one after the other.
#pragma once

#include <cstdint>

#include "raster/clip.h"

struct CircleCursor {
  std::int32_t k, a, d;  // the next pass; the circle is done once k > a
};

// radius >= 0, and cx +- radius, cy +- radius fit in 32 bits.
inline CircleCursor StartCircle(std::int32_t radius) { return {0, radius, -radius}; }

// The two points of one row of a pass, each clipped on its own; `offset`
// is the row's y * pitch, kept by the caller as the row moves.
template <class PixelOp>
inline void PlotRowPair(const SurfaceClip& clip, std::int32_t y, std::size_t offset, std::int32_t xa,
                        std::int32_t xb, std::uint32_t color) {
  if (!RowInside(clip, y)) return;
  std::uint32_t* words = clip.pixels + static_cast<std::ptrdiff_t>(offset);
  if (ColumnInside(clip, xa)) PixelOp::Apply(words[xa], color);
  if (ColumnInside(clip, xb)) PixelOp::Apply(words[xb], color);
}

// The circle's passes with k < kEnd that are not drawn yet.
template <class PixelOp>
inline void DrawCirclePassesSideBySide(const SurfaceClip& clip, std::int32_t cx, std::int32_t cy,
                                       CircleCursor& circle, std::int32_t kEnd, std::uint32_t color) {
  std::int32_t k = circle.k, a = circle.a, d = circle.d;
  if (k >= kEnd || k > a) return;
  // The four rows' offsets step by the pitch instead of a multiply per row.
  const std::size_t pitch = clip.pitch;
  auto offsetOf = [&](std::int32_t y) {
    return static_cast<std::size_t>(static_cast<std::ptrdiff_t>(y)) * pitch;
  };
  std::size_t below = offsetOf(cy + a), above = offsetOf(cy - a);
  std::size_t lower = offsetOf(cy + k), upper = offsetOf(cy - k);
  // A radius >= 0 always makes its first pass, as the test after it in DrawCircle allows.
  while (k < kEnd && k <= a) {
    PlotRowPair<PixelOp>(clip, cy + a, below, cx + k, cx - k, color);
    PlotRowPair<PixelOp>(clip, cy - a, above, cx - k, cx + k, color);
    PlotRowPair<PixelOp>(clip, cy + k, lower, cx + a, cx - a, color);
    PlotRowPair<PixelOp>(clip, cy - k, upper, cx - a, cx + a, color);
    d += k + k;
    ++k;
    lower += pitch;
    upper -= pitch;
    if (d >= 0) {
      --a;
      d -= a + a;
      below -= pitch;
      above += pitch;
    }
  }
  circle.k = k;
  circle.a = a;
  circle.d = d;
}

inline bool CircleDone(const CircleCursor& circle) { return circle.k > circle.a; }
