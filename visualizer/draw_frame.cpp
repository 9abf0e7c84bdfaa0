#include "visualizer/draw_frame.h"

#include "raster/surface.h"
#include "visualizer/frame_parts.h"
#include "visualizer/rings.h"
#include "visualizer/side_by_side.h"
#include "visualizer/trace.h"

namespace {

// Shape by shape in the order the frame is defined in: exact for every
// surface, overlapping rows and sizes past the 32-bit range included.
void DrawFrameInOrder(Surface& surface, const FrameParts& frame) {
  for (const TraceChannel& channel : frame.channels) DrawTrace(surface, channel);
  for (const RingGroup& group : frame.groups) DrawRingGroup(surface, frame.cx, frame.cy, frame.reach, group);
}

}  // namespace

std::int32_t DrawFrame(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                       const AudioSnapshot* snapshot) {
  // With no column pair or no row, every trace pixel, beam point and ring
  // point falls off the surface; returning here spares walking them all
  // (a height of 0 with a huge width would be ~10^16 skipped points).
  if (width <= 1 || height <= 0) return 1;

  Surface surface{pixels, width, height, pitch};
  const FrameParts frame = FramePartsOf(surface, *snapshot);
  if (CanDrawSideBySide(surface)) {
    DrawFrameSideBySide(surface, frame);
  } else {
    DrawFrameInOrder(surface, frame);
  }
  return 1;
}
