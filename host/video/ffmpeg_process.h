// host: the ffmpeg program as a child process fed raw frames on its stdin
// and, when the video has sound, the very samples the frames were drawn
// from as raw float on its descriptor 3: ffmpeg never decodes the file
// again, so picture and sound cannot disagree on rate, length or start.
//
// Both pipes are written without blocking on either: ffmpeg reads its two
// inputs in its own order, and a writer that waited on one while ffmpeg
// wanted the other would wait for ever.
//
// It runs as a child that cannot outlive us (host/platform/child_process.h).
// Its messages go to an unnamed temporary file; the last one becomes our
// error line when it fails.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace vortiga {

struct FfmpegProcess {
  pid_t pid = -1;
  int input = -1;                  // the write end of its stdin
  int sound = -1;                  // the write end of its descriptor 3, or -1 for a silent video
  std::vector<char> pendingSound;  // taken from us, not yet by ffmpeg
  std::size_t pendingFrom = 0;
  int log = -1;         // its stderr
  int killTicket = -1;  // for the signal handler, while it runs
  FfmpegProcess() = default;
  FfmpegProcess(const FfmpegProcess&) = delete;
  FfmpegProcess& operator=(const FfmpegProcess&) = delete;
  // Kills it if it still runs: a render that failed wants no more of its output.
  ~FfmpegProcess();
};

// The ffmpeg program on PATH; throws RunError when there is none.
std::string FindFfmpeg();

// Starts `program` with `arguments` (argument 0 included), with a sound
// pipe on descriptor 3 when `withSound`. Throws RunError.
void StartFfmpeg(FfmpegProcess& process, const std::string& program,
                 const std::vector<std::string>& arguments, bool withSound = false);

// Writes all of it to the frame pipe, and as much of the pending sound as
// ffmpeg takes meanwhile, or throws RunError: ffmpeg stopped (with its last
// message), or an interrupt arrived.
void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size);

// Queues sound bytes and writes what ffmpeg takes at once; the rest goes
// with the next frame or at the end. Throws RunError as FeedFfmpeg does.
void FeedSound(FfmpegProcess& process, const void* data, std::size_t size);

// Closes the frame pipe, writes the rest of the sound and closes its pipe,
// and waits for ffmpeg; throws RunError unless it succeeded.
void FinishFfmpeg(FfmpegProcess& process);

}  // namespace vortiga
