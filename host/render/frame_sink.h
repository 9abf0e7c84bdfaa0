// SPDX-License-Identifier: GPL-2.0-or-later
// host/render: where a render's finished frames go. A video through ffmpeg,
// a PNG sequence or one still picture: each is a sink behind this one
// interface, chosen once, so the render's frame loop never asks what kind of
// output it feeds. (The live window, the page and the player plug-ins show
// their frames themselves; they are hosts of the core, not sinks.)
#pragma once

#include <cstdint>
#include <span>

#include "core/host_snapshot.h"
#include "core/frame_pipeline.h"

namespace vortiga {

struct FrameSink {
  virtual ~FrameSink() = default;
  // Whether frame n reaches the output. A frame no sink takes need not be
  // drawn at all when the background clears the buffer in between.
  virtual bool Takes(std::int64_t) const { return true; }
  // The buffer just before the module draws frame n over it.
  virtual void Prepared(std::int64_t, const HostSnapshot&, std::span<const std::uint32_t>) {}
  // Frame n as drawn. Throws RunError when the output fails.
  virtual void Take(std::int64_t n, const FramePipeline& frame) = 0;
  // After the last frame: makes the output whole, or throws RunError.
  virtual void Finish() = 0;
};

}  // namespace vortiga
