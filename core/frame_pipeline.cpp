// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/frame_pipeline.h"

namespace vortiga {

// Makes frames in a buffer that lives on between calls, so each picture starts from the one
// before. PrepareFrame must run once before each DrawPreparedFrame: a second run would fade twice.
// MakeFramePipeline leaves size and pixels to ResizeFrames, which sets them together.
FramePipeline MakeFramePipeline(DrawFrameRoutine drawFrame, FrameSize size, Background background,
                                FrameRate fps) {
  FramePipeline pipeline{drawFrame, background, FadeFactor(fps.num, fps.den), {}, {}};
  ResizeFrames(pipeline, size);
  return pipeline;
}

void PrepareFrame(FramePipeline& pipeline) {
  ApplyBackground(pipeline.pixels, pipeline.background, pipeline.fadeFactor);
}

std::int32_t DrawPreparedFrame(FramePipeline& pipeline, const HostSnapshot& snapshot) {
  // data() of an empty vector need not be null, so null is passed explicitly.
  std::uint32_t* pixels = pipeline.pixels.empty() ? nullptr : pipeline.pixels.data();
  return pipeline.drawFrame(pixels, pipeline.size.width, pipeline.size.height, pipeline.size.width,
                            ForModule(snapshot));
}

std::int32_t DrawNextFrame(FramePipeline& pipeline, const HostSnapshot& snapshot) {
  PrepareFrame(pipeline);
  return DrawPreparedFrame(pipeline, snapshot);
}

void ResizeFrames(FramePipeline& pipeline, FrameSize size) {
  pipeline.size = size;
  // Tested first, because a negative side cast to size_t would become a huge count.
  const bool empty = size.width <= 0 || size.height <= 0;
  pipeline.pixels.assign(empty ? 0 : std::size_t(size.width) * std::size_t(size.height), 0u);
}

}  // namespace vortiga
