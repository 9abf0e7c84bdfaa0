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

}  // namespace

void DrawTrace(Surface& surface, const TraceChannel& channel) {
  const std::int32_t width = surface.width;
  const std::int32_t count = width / 2;
  const std::int32_t last = surface.height - 1;
  const std::int32_t cornerX = channel.mirrored ? width - 1 : 0;

  // Sample index k = (i * 256) / count, kept as a running quotient and
  // remainder: no division per index, and no i * 256 to overflow on wide frames.
  const std::int32_t quotientStep = 256 / count;
  const std::int32_t remainderStep = 256 % count;
  std::int32_t k = 0;
  std::int32_t remainder = 0;
  std::int32_t untilBeam = 0;

  for (std::int32_t i = 0; i < count; ++i) {
    const std::int32_t row = TraceRow(channel.samples[k], surface.height);
    const std::int32_t x = channel.mirrored ? width - 1 - i : i;
    PlotPoint<SetPixel>(surface, x, row, channel.traceColor);
    // Every tenth loop index, counted in both channels from the outer edge.
    if (untilBeam == 0) {
      surface.DrawLine(cornerX, last, x, row, channel.beamColor, PlotMode::Or);
      untilBeam = 10;
    }
    --untilBeam;

    k += quotientStep;
    remainder += remainderStep;
    if (remainder >= count) {
      remainder -= count;
      ++k;
    }
  }
}
