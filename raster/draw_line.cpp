// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdint>

#include "raster/line_shape_by_shape.h"

namespace {

// Below this length the doubled lengths and the error term fit in 32 bits.
constexpr std::int64_t kShortLength = std::int64_t{1} << 30;

}  // namespace

void Surface::DrawLine(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                       std::uint32_t color, PlotMode mode) {
  const std::int64_t dx = std::int64_t{x1} - x0;
  const std::int64_t dy = std::int64_t{y1} - y0;
  const bool isShort = dx < kShortLength && -dx < kShortLength && dy < kShortLength && -dy < kShortLength;
  WithPixelOp(mode, [&](auto op) {
    using Op = decltype(op);
    if (isShort) {
      WalkLineShapeByShape<Op, std::int32_t>(*this, x0, y0, x1, y1, color);
    } else {
      // Same walk in 64 bits for segments that span most of the 32-bit range.
      WalkLineShapeByShape<Op, std::int64_t>(*this, x0, y0, x1, y1, color);
    }
  });
}
