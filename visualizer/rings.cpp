// SPDX-License-Identifier: GPL-2.0-or-later
#include "visualizer/rings.h"

#include <cstdint>

// Scales a group's two spectrum bytes into ring radii, shared by both drawing orders, and draws
// the rings inward; radius byte 128 with reach 240 gives outer 120.
RingStack RingStackOf(const RingGroup& group, std::int32_t reach) {
  // 64-bit product: a reach past 2^23 would overflow 255 * reach in 32 bits.
  const auto outer = static_cast<std::int32_t>(std::int64_t{*group.radiusByte} * reach / 255);
  if (outer < 3) return {outer, 0};
  // The cap keeps the innermost radius from going negative: depth byte 255 gives 30, but outer 5
  // limits it to 5.
  const std::int32_t depth = *group.depthByte * 30 / 255;
  return {outer, depth < outer ? depth : outer};
}

void DrawRingGroupShapeByShape(Surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t reach,
                               const RingGroup& group) {
  const RingStack stack = RingStackOf(group, reach);
  if (!Draws(stack)) return;
  surface.DrawCircle(cx, cy, stack.outer, group.color, PlotMode::Or);
  for (std::int32_t l = 1; l <= stack.inner; ++l) {
    surface.DrawCircle(cx, cy, stack.outer - l, group.color, PlotMode::Xor);
  }
}
