// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: one channel's oscilloscope trace and its fan of beams.
#pragma once

#include <cstdint>

#include "raster/surface.h"

struct TraceChannel {
  const std::int16_t* samples;  // 256 of them
  bool mirrored;                // columns run inward from the right edge
  std::uint32_t traceColor;
  std::uint32_t beamColor;
};

// The trace point of loop index i, which is also the end of its beam.
struct TracePoint {
  std::int32_t x, row;
};

// Needs width >= 2 and height >= 1: the caller returns early on an empty surface.
// Shape by shape: each trace pixel, then at every tenth index the beam that ends on it.
void DrawTraceShapeByShape(Surface& surface, const TraceChannel& channel);

// The trace pixels alone, in the same order, for a caller that draws the beams afterwards.
void DrawTracePixels(Surface& surface, const TraceChannel& channel);

// The trace point of index i, 0 <= i < width / 2.
TracePoint TracePointAt(const Surface& surface, const TraceChannel& channel, std::int32_t i);

// Where a channel's beams start: its bottom corner.
inline TracePoint BeamCorner(const Surface& surface, const TraceChannel& channel) {
  return {channel.mirrored ? surface.width - 1 : 0, surface.height - 1};
}
