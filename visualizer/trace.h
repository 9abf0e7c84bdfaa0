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

// Needs width >= 2 and height >= 1: the caller returns early on an empty surface.
void DrawTrace(Surface& surface, const TraceChannel& channel);
