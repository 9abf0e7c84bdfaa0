// SPDX-License-Identifier: GPL-2.0-or-later
// core: the one way a frame is made, for every host: the background
// of the frame before (clear, fade or keep), then the module's DrawFrame over
// it, from the frame's snapshot. The render to a file, the live window, the
// GStreamer element and the page all make their frames here, so the same
// snapshots from the same starting buffer give the same pixels everywhere;
// only the clock that picks each frame's snapshot differs.
//
// Portable C++: no files, no platform headers. The module comes in as its
// DrawFrame routine, found through QueryModule by whoever loaded it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/frame_clock.h"
#include "core/host_snapshot.h"
#include "core/background.h"
#include "module/module_descriptor.h"

namespace vortiga {

struct FrameSize {
  std::int32_t width = 0, height = 0;
};

struct FramePipeline {
  DrawFrameRoutine drawFrame = nullptr;
  Background background = Background::Fade;
  std::uint32_t fadeFactor = 256;
  FrameSize size;
  std::vector<std::uint32_t> pixels;  // width x height words, the pitch the width
};

// A black buffer of `size`; throws std::bad_alloc when it cannot be held.
FramePipeline MakeFramePipeline(DrawFrameRoutine drawFrame, FrameSize size, Background background,
                                FrameRate fps);

// The background step alone: what the buffer holds just before the module draws.
void PrepareFrame(FramePipeline& pipeline);

// The module draws one frame over the prepared buffer; returns DrawFrame's result.
std::int32_t DrawPreparedFrame(FramePipeline& pipeline, const HostSnapshot& snapshot);

// Both steps: the next frame from its snapshot.
std::int32_t DrawNextFrame(FramePipeline& pipeline, const HostSnapshot& snapshot);

// A new size starts again from black (the old picture has nowhere to go).
void ResizeFrames(FramePipeline& pipeline, FrameSize size);

}  // namespace vortiga
