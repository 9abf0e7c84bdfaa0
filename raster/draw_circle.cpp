// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>
#include <limits>

#include "raster/circle_shape_by_shape.h"

namespace {

// Up to this radius, with the centre far enough from the ends of the 32-bit
// range, every coordinate and the error term fit in 32 bits.
constexpr std::int64_t kSmallRadius = std::int64_t{1} << 28;
constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

bool FitsIn32Bits(std::int64_t cx, std::int64_t cy, std::int64_t radius) {
  const std::int64_t reach = radius < 0 ? -radius : radius;
  return reach <= kSmallRadius && cx - reach >= kMin32 && cx + reach <= kMax32 && cy - reach >= kMin32 &&
         cy + reach <= kMax32;
}

}  // namespace

void Surface::DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::uint32_t color,
                         PlotMode mode) {
  const bool small = FitsIn32Bits(cx, cy, radius);
  WithPixelOp(mode, [&](auto op) {
    using Op = decltype(op);
    if (small) {
      WalkCircleShapeByShape<Op, std::int32_t>(*this, cx, cy, radius, color);
    } else {
      WalkCircleShapeByShape<Op, std::int64_t>(*this, cx, cy, radius, color);
    }
  });
}
