// SPDX-License-Identifier: GPL-2.0-or-later
// host/video: the ffmpeg program as a child process fed raw frames on its
// stdin and, when the video has sound, the samples the frames were drawn
// from as raw float on its descriptor 3: ffmpeg never decodes the file
// again, so picture and sound cannot disagree on rate, length or start.
//
// Both pipes are written without blocking on either, and the sound is
// pulled from its source whenever ffmpeg will take more: ffmpeg reads its
// two inputs in its own order, and may want sound well ahead of the frames
// written so far (its encoders and muxer buffer in whole blocks); a writer
// that waited on the frames while ffmpeg waited on sound would wait for ever.
//
// It runs as a child that cannot outlive us (host/platform/child_process.h,
// where every process and pipe call lives). Its messages go to an unnamed
// temporary file; when it fails, the first line that names an error and
// the last become our error line, the output's temporary name in them
// shown as the name the user gave.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace vortiga {

struct FfmpegProcess {
  int pid = -1;
  int input = -1;  // the write end of its stdin
  int sound = -1;  // the write end of its descriptor 3, or -1 for a silent video
  // Appends the next piece of sound to `pendingSound`; false once there is no more.
  std::function<bool(std::vector<char>&)> moreSound;
  std::vector<char> pendingSound;  // pulled, not yet taken by ffmpeg
  std::size_t pendingFrom = 0;
  int log = -1;         // its stderr
  int killTicket = -1;  // for the signal handler, while it runs
  // The file it writes, and the name its messages show for it.
  std::string outputPath, outputName;
  FfmpegProcess() = default;
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;
  // Kills it if it still runs: a render that failed wants no more of its output.
  ~FfmpegProcess();
};

// The ffmpeg program on PATH; throws RunError when there is none.
std::string FindFfmpeg();

// Starts `program` with `arguments` (argument 0 included), with a sound
// pipe on descriptor 3 fed from `moreSound` when that is set. Throws RunError.
void StartFfmpeg(FfmpegProcess& process, const std::string& program,
                 const std::vector<std::string>& arguments,
                 std::function<bool(std::vector<char>&)> moreSound = {});

// Writes all of it to the frame pipe, and as much sound as ffmpeg takes
// meanwhile, or throws RunError: ffmpeg stopped (with its reason), or an
// interrupt arrived.
void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size);

// Closes the frame pipe, writes the rest of the sound and closes its pipe,
// and waits for ffmpeg; throws RunError unless it succeeded.
void FinishFfmpeg(FfmpegProcess& process);

// What ffmpeg's messages say of its failure, in one line: the first line
// that names an error and the last, joined; `path` in them shown as `name`.
std::string FfmpegReason(const std::string& messages, const std::string& path, const std::string& name);

}  // namespace vortiga
