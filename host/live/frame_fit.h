// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: how big the frame is, and where on the window it goes. Portable.
//
// The frame follows the window's size in real pixels (a HiDPI window has more
// pixels than points), unless --size fixes it; a fixed frame is scaled to
// fit the window, its aspect ratio kept, the rest of the window black.
#pragma once

#include <optional>

#include "core/frame_pipeline.h"

namespace vortiga {

struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
};

// The frame to draw on an output (window) of `output` pixels: `fixed`, or the
// output's own size; either way no larger than `most` (the largest texture the
// renderer takes), shrunk to it with the aspect ratio kept. Empty (a
// minimised window) when the output is.
FrameSize ChooseFrameSize(std::optional<FrameSize> fixed, FrameSize output, FrameSize most);

// The largest rectangle of the frame's aspect ratio inside `output`, centred;
// at least one pixel each way.
Placement FitFrame(FrameSize frame, FrameSize output);

}  // namespace vortiga
