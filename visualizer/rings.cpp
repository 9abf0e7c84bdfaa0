#include "visualizer/rings.h"

#include <cstdint>

void DrawRingGroup(Surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t reach,
                   const RingGroup& group) {
  // 64-bit product: a reach past 2^23 would overflow 255 * reach in 32 bits.
  const auto outer = static_cast<std::int32_t>(std::int64_t{*group.radiusByte} * reach / 255);
  if (outer < 3) return;
  const std::int32_t depth = *group.depthByte * 30 / 255;
  surface.DrawCircle(cx, cy, outer, group.color, PlotMode::Or);
  const std::int32_t rings = depth < outer ? depth : outer;
  for (std::int32_t l = 1; l <= rings; ++l) {
    surface.DrawCircle(cx, cy, outer - l, group.color, PlotMode::Xor);
  }
}
