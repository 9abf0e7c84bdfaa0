// SPDX-License-Identifier: GPL-2.0-or-later
#include "visualizer/draw_frame.h"

#include "raster/surface.h"
#include "visualizer/frame_parts.h"
#include "visualizer/rings.h"
#include "visualizer/side_by_side.h"
#include "visualizer/trace.h"

// Two drawing orders make the same pixels:
// - shape by shape (below, with DrawTraceShapeByShape, DrawRingGroupShapeByShape
//   and raster's *_shape_by_shape.h walks through Surface::DrawLine and
//   DrawCircle): each trace with its beams, then each ring, one after the
//   other, the order the frame is defined in. It is the reference, and it is
//   what runs wherever the side-by-side order cannot be proven exact: rows
//   that overlap in memory (more than one row and |pitch| < width), or a
//   width past 2^24 or a height past 2^16, where its 32-bit arithmetic would
//   not fit (CanDrawSideBySide);
// - side by side (side_by_side.h, with raster's *_side_by_side.h walks): all
//   trace pixels, then the beams row by row, then the rings a few passes of
//   each at a time. It runs on every other frame, every frame of a screen's
//   size with rows of their own among them, because it reaches each row
//   while it is in cache.
// The golden frames, the model and the differential tests hold both to the
// same pixels.
namespace {

// Shape by shape in the order the frame is defined in: exact for every
// surface, overlapping rows and sizes past the 32-bit range included.
void DrawFrameShapeByShape(Surface& surface, const FrameParts& frame) {
  for (const TraceChannel& channel : frame.channels) DrawTraceShapeByShape(surface, channel);
  for (const RingGroup& group : frame.groups)
    DrawRingGroupShapeByShape(surface, frame.cx, frame.cy, frame.reach, group);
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
    DrawFrameShapeByShape(surface, frame);
  }
  return 1;
}
