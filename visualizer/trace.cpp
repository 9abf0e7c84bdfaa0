// SPDX-License-Identifier: GPL-2.0-or-later
#include "visualizer/trace.h"

#include <cstdint>

namespace {

// Row of a sample: half - (s * height) / 65536, truncated toward zero, then
// clamped to the frame. Formed in 64 bits: beyond a height of 65536 the
// 32-bit product would overflow, and below it the two agree.
std::int32_t TraceRow(std::int16_t sample, std::int32_t height) {
  const std::int64_t half = height / 2;
  const std::int64_t last = std::int64_t{height} - 1;
  const std::int64_t row = half - std::int64_t{sample} * height / 65536;
  if (row < 0) return 0;
  return static_cast<std::int32_t>(row >= last ? last : row);
}

// Sample index k = (i * 256) / count for i = 0, 1, ..., kept as a running
// quotient and remainder: no division per index, and no i * 256 to overflow
// on wide frames.
struct SampleIndex {
  std::int32_t count;
  std::int32_t quotientStep = 256 / count;
  std::int32_t remainderStep = 256 % count;
  std::int32_t k = 0;
  std::int32_t remainder = 0;

  void Next() {
    k += quotientStep;
    remainder += remainderStep;
    if (remainder >= count) {
      remainder -= count;
      ++k;
    }
  }
};

// Calls visit(x, row) for every loop index in order, after storing its trace pixel.
template <class Visit>
void WalkTrace(Surface& surface, const TraceChannel& channel, Visit&& visit) {
  const std::int32_t width = surface.width;
  const std::int32_t count = width / 2;
  SampleIndex sample{count};
  for (std::int32_t i = 0; i < count; ++i, sample.Next()) {
    const std::int32_t row = TraceRow(channel.samples[sample.k], surface.height);
    const std::int32_t x = channel.mirrored ? width - 1 - i : i;
    PlotPoint<SetPixel>(surface, x, row, channel.traceColor);
    visit(x, row);
  }
}

}  // namespace

void DrawTraceShapeByShape(Surface& surface, const TraceChannel& channel) {
  const TracePoint corner = BeamCorner(surface, channel);
  std::int32_t untilBeam = 0;
  WalkTrace(surface, channel, [&](std::int32_t x, std::int32_t row) {
    // Every tenth loop index, counted in both channels from the outer edge.
    if (untilBeam == 0) {
      surface.DrawLine(corner.x, corner.row, x, row, channel.beamColor, PlotMode::Or);
      untilBeam = 10;
    }
    --untilBeam;
  });
}

void DrawTracePixels(Surface& surface, const TraceChannel& channel) {
  WalkTrace(surface, channel, [](std::int32_t, std::int32_t) {});
}

TracePoint TracePointAt(const Surface& surface, const TraceChannel& channel, std::int32_t i) {
  const std::int32_t count = surface.width / 2;
  const auto k = static_cast<std::int32_t>(std::int64_t{i} * 256 / count);
  return {channel.mirrored ? surface.width - 1 - i : i, TraceRow(channel.samples[k], surface.height)};
}
