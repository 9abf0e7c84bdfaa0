// SPDX-License-Identifier: GPL-2.0-or-later
// host/video: frames into a video file through the ffmpeg program: each
// frame converted to 4:2:0 BT.709 (or sent as RGB for a lossless video) and
// written down its stdin, the sound the frames were drawn from down a
// second pipe beside it, pulled as ffmpeg takes it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>

#include "host/io/output_file.h"
#include "host/render/frame_sink.h"
#include "host/video/ffmpeg_arguments.h"

namespace vortiga {

// Fills up to left.size() frames of stereo sound, the ones after the last
// it gave, and returns how many; 0 at the end of the video's sound.
using SoundPull = std::function<std::size_t(std::span<float> left, std::span<float> right)>;

// Starts ffmpeg writing the video for `target` (checked by CheckOutputFile),
// under its temporary name or in place; the job's own `out` is not used.
// The sound comes from `sound` when the job has a sound rate. Throws
// RunError when ffmpeg cannot start.
std::unique_ptr<FrameSink> MakeVideoSink(const VideoJob& job, const OutputTarget& target,
                                         SoundPull sound = {});

}  // namespace vortiga
