// host: the ffmpeg program as a child process fed raw frames on its stdin.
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
  int input = -1;       // the write end of its stdin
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

// Starts `program` with `arguments` (argument 0 included). Throws RunError.
void StartFfmpeg(FfmpegProcess& process, const std::string& program,
                 const std::vector<std::string>& arguments);

// Writes all of it, or throws RunError: ffmpeg stopped (with its last
// message), or an interrupt arrived.
void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size);

// Closes its input and waits for it; throws RunError unless it succeeded.
void FinishFfmpeg(FfmpegProcess& process);

}  // namespace vortiga
