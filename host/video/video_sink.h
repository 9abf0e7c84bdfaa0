// host/video: frames into a video file through the ffmpeg program: each
// frame converted to 4:2:0 BT.709 (or sent as RGB for a lossless video) and
// written down its stdin, the sound the frames were drawn from down a
// second pipe beside it.
#pragma once

#include <functional>
#include <memory>
#include <span>

#include "host/io/output_file.h"
#include "host/render/frame_sink.h"
#include "host/video/ffmpeg_arguments.h"

namespace vortiga {

struct VideoSink : FrameSink {
  // Stereo samples that follow the last ones taken; only with a sound rate.
  virtual void TakeSound(std::span<const float> left, std::span<const float> right) = 0;
};

// Starts ffmpeg writing the video for `target` (checked by CheckOutputFile),
// under its temporary name or in place; the job's own `out` is not used.
// `beforeFinish` runs first thing in Finish, to hand over the sound after
// the last frame's. Throws RunError when it cannot.
std::unique_ptr<VideoSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target,
                                         std::function<void()> beforeFinish = {});

}  // namespace vortiga
