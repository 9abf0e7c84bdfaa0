// host/video: frames into a video file through the ffmpeg program: each
// frame converted to 4:2:0 BT.709 and written down its stdin, the sound cut
// from the same file the frames were drawn from.
#pragma once

#include <memory>

#include "host/io/output_file.h"
#include "host/render/frame_sink.h"
#include "host/video/ffmpeg_arguments.h"

namespace vortiga {

// Starts ffmpeg writing the video for `target` (checked by CheckOutputFile),
// under its temporary name or in place; the job's own `out` is not used.
// Throws RunError when it cannot.
std::unique_ptr<FrameSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target);

}  // namespace vortiga
