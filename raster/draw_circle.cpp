#include <cstdint>

#include "raster/surface.h"

namespace {

template <class PixelOp, class Int>
void WalkCircle(const Surface& surface, Int cx, Int cy, Int radius, std::uint32_t color) {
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

// Up to this radius, with the centre far enough from the ends of the 32-bit
// range, every coordinate and the error term fit in 32 bits.
constexpr std::int64_t kSmallRadius = std::int64_t{1} << 28;
constexpr std::int64_t kMin32 = INT32_MIN;
constexpr std::int64_t kMax32 = INT32_MAX;

bool FitsIn32Bits(std::int64_t cx, std::int64_t cy, std::int64_t radius) {
  const std::int64_t reach = radius < 0 ? -radius : radius;
  return reach <= kSmallRadius && cx - reach >= kMin32 && cx + reach <= kMax32 &&
         cy - reach >= kMin32 && cy + reach <= kMax32;
}

}  // namespace

void Surface::DrawCircle(std::int32_t cx, std::int32_t cy, std::int32_t radius,
                         std::uint32_t color, PlotMode mode) {
  const bool small = FitsIn32Bits(cx, cy, radius);
  WithPixelOp(mode, [&](auto op) {
    using Op = decltype(op);
    if (small) {
      WalkCircle<Op, std::int32_t>(*this, cx, cy, radius, color);
    } else {
      WalkCircle<Op, std::int64_t>(*this, cx, cy, radius, color);
    }
  });
}
