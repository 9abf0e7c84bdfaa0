#include "visualizer/draw_frame.h"

#include "raster/surface.h"
#include "visualizer/palette.h"
#include "visualizer/rings.h"
#include "visualizer/trace.h"

std::int32_t DrawFrame(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                       const AudioSnapshot* snapshot) {
  // With no column pair or no row, every trace pixel, beam point and ring
  // point falls off the surface; returning here spares walking them all
  // (a height of 0 with a huge width would be ~10^16 skipped points).
  if (width <= 1 || height <= 0) return 1;

  Surface surface{pixels, width, height, pitch};
  DrawTrace(surface, {snapshot->waveform[0], false, kFirstTraceColor, kFirstBeamColor});
  DrawTrace(surface, {snapshot->waveform[1], true, kSecondTraceColor, kSecondBeamColor});

  const std::int32_t count = width / 2;
  const std::int32_t half = height / 2;
  const std::int32_t reach = count < half ? count : half;
  const std::uint8_t* spectrum = snapshot->spectrum;
  DrawRingGroup(surface, count, half, reach, {&spectrum[3], &spectrum[12], kRingGroupAColor});
  DrawRingGroup(surface, count, half, reach, {&spectrum[260], &spectrum[267], kRingGroupBColor});
  return 1;
}
