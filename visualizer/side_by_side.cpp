// SPDX-License-Identifier: GPL-2.0-or-later
#include "visualizer/side_by_side.h"

#include <cstdint>

#include "raster/circle_side_by_side.h"
#include "raster/clip.h"
#include "raster/line_side_by_side.h"

namespace {

// A group has at most 31 rings (an outer one and a depth of up to 30).
constexpr std::int32_t kMaxRings = 31;
// Passes of each ring drawn before the next ring's: 31 rings of 16 passes
// reach a few hundred cache lines, which stay in L1 for the other group.
constexpr std::int32_t kRingPasses = 16;

// The channel's beams: the steep ones kFanLines at a time, row by row from
// the bottom corner up; the shallow ones one by one.
void DrawBeamsSideBySide(const Surface& surface, const TraceChannel& channel) {
  const SurfaceClip clip = ClipOf(surface);
  const std::int32_t count = surface.width / 2;
  const TracePoint corner = BeamCorner(surface, channel);
  SteepFan fan;
  for (std::int32_t i = 0; i < count; i += 10) {
    const TracePoint end = TracePointAt(surface, channel, i);
    if (IsSteep(corner.x, corner.row, end.x, end.row)) {
      AddSteepLine(fan, corner.x, corner.row, end.x, end.row);
      if (fan.count == kFanLines) DrawSteepFanSideBySide<OrPixel>(clip, fan, corner.row, channel.beamColor);
    } else {
      DrawShallowRisingLineSideBySide<OrPixel>(clip, corner.x, corner.row, end.x, end.row, channel.beamColor);
    }
  }
  DrawSteepFanSideBySide<OrPixel>(clip, fan, corner.row, channel.beamColor);
}

struct RingCursors {
  CircleCursor circles[kMaxRings];  // the Or ring, then the Xor rings inward
  std::int32_t count = 0;
  std::uint32_t color = 0;
};

// Both groups' rings side by side, kRingPasses passes of every ring at a
// time: group A's, then group B's.
void DrawRingsSideBySide(const Surface& surface, const FrameParts& frame) {
  RingCursors groups[2];
  for (int g = 0; g < 2; ++g) {
    const RingStack stack = RingStackOf(frame.groups[g], frame.reach);
    if (!Draws(stack)) continue;
    groups[g].count = stack.inner + 1;
    groups[g].color = frame.groups[g].color;
    for (std::int32_t l = 0; l <= stack.inner; ++l) groups[g].circles[l] = StartCircle(stack.outer - l);
  }
  const SurfaceClip clip = ClipOf(surface);
  for (std::int32_t kEnd = kRingPasses;; kEnd += kRingPasses) {
    bool more = false;
    for (RingCursors& group : groups) {
      if (group.count == 0) continue;
      DrawCirclePassesSideBySide<OrPixel>(clip, frame.cx, frame.cy, group.circles[0], kEnd, group.color);
      for (std::int32_t j = 1; j < group.count; ++j) {
        DrawCirclePassesSideBySide<XorPixel>(clip, frame.cx, frame.cy, group.circles[j], kEnd, group.color);
      }
      // The outer ring has the most passes.
      more = more || !CircleDone(group.circles[0]);
    }
    if (!more) return;
  }
}

}  // namespace

bool CanDrawSideBySide(const Surface& surface) {
  if (surface.width > (std::int32_t{1} << 24) || surface.height > (std::int32_t{1} << 16)) return false;
  const std::int64_t pitch = surface.pitch;
  return surface.height == 1 || pitch >= surface.width || -pitch >= surface.width;
}

void DrawFrameSideBySide(Surface& surface, const FrameParts& frame) {
  for (const TraceChannel& channel : frame.channels) DrawTracePixels(surface, channel);
  for (const TraceChannel& channel : frame.channels) DrawBeamsSideBySide(surface, channel);
  DrawRingsSideBySide(surface, frame);
}
