// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: one group of concentric spectrum rings about the frame's centre.
#pragma once

#include <cstdint>

#include "raster/surface.h"

struct RingGroup {
  const std::uint8_t* radiusByte;
  const std::uint8_t* depthByte;  // read only when the group draws
  std::uint32_t color;
};

// What a group draws: an Or ring of radius `outer`, then Xor rings of radius
// outer - 1 down to outer - inner. No ring at all when outer < 3.
struct RingStack {
  std::int32_t outer;
  std::int32_t inner;
};

// outer = radiusByte * reach / 255 and inner = min(depthByte * 30 / 255, outer).
RingStack RingStackOf(const RingGroup& group, std::int32_t reach);

inline bool Draws(const RingStack& stack) { return stack.outer >= 3; }

// Shape by shape: the group's rings in their order, outer ring first.
void DrawRingGroupShapeByShape(Surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t reach,
                               const RingGroup& group);
