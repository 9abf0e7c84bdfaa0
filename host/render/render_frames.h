// SPDX-License-Identifier: GPL-2.0-or-later
// host/render: the frame loop of a render: frames 0 ... last, each made from
// its snapshot through the frame pipeline and handed to the sink, with the
// progress shown and an interrupt seen between frames.
#pragma once

#include <cstdint>
#include <functional>

#include "core/host_snapshot.h"
#include "core/frame_pipeline.h"
#include "host/render/frame_sink.h"
#include "host/render/progress.h"

namespace vortiga {

// snapshotOf(n, out) fills frame n's snapshot; n increases from call to call.
using SnapshotOf = std::function<void(std::int64_t, HostSnapshot&)>;

// Ends with sink.Finish(). Throws what the snapshots, the sink or an interrupt throw.
void RenderFrames(const SnapshotOf& snapshotOf, FramePipeline& pipeline, FrameSink& sink, std::int64_t last,
                  Progress& progress);

}  // namespace vortiga
