// visualizer: one group of concentric spectrum rings about the frame's centre.
#pragma once

#include <cstdint>

#include "raster/surface.h"

struct RingGroup {
  const std::uint8_t* radiusByte;
  const std::uint8_t* depthByte;  // read only when the group draws
  std::uint32_t color;
};

// An Or ring of radius radiusByte * reach / 255, then Xor rings inward, one per
// radius, as deep as depthByte * 30 / 255 allows; nothing when the outer radius is below 3.
void DrawRingGroup(Surface& surface, std::int32_t cx, std::int32_t cy, std::int32_t reach,
                   const RingGroup& group);
