// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/render/render_frames.h"

#include "host/platform/interrupt.h"

namespace vortiga {

void RenderFrames(const SnapshotOf& snapshotOf, FramePipeline& pipeline, FrameSink& sink, std::int64_t last,
                  Progress& progress) {
  HostSnapshot snapshot{};
  for (std::int64_t n = 0; n <= last; ++n) {
    ThrowIfInterrupted();
    // On a cleared buffer a frame owes nothing to the frames before it.
    if (pipeline.background == Background::Clear && !sink.Takes(n)) continue;
    snapshotOf(n, snapshot);
    PrepareFrame(pipeline);
    sink.Prepared(n, snapshot, pipeline.pixels);
    DrawPreparedFrame(pipeline, snapshot);
    if (sink.Takes(n)) sink.Take(n, pipeline);
    ShowProgress(progress, n + 1);
  }
  sink.Finish();
}

}  // namespace vortiga
