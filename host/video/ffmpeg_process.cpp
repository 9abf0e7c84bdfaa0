#include "host/video/ffmpeg_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/host_error.h"
#include "host/platform/child_process.h"
#include "host/platform/files.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

std::string LastMessage(int log) {
  std::string text;
  char chunk[4096];
  for (off_t at = 0;;) {
    const ssize_t got = pread(log, chunk, sizeof chunk, at);
    if (got <= 0) break;
    text.append(chunk, std::size_t(got));
    at += got;
  }
  std::istringstream lines(text);
  std::string line, last;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
  }
  return last.empty() ? "no message" : last;
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

FfmpegProcess::~FfmpegProcess() {
  ForgetChild(killTicket);
  if (input >= 0) close(input);
  if (pid > 0) {
    kill(-pid, SIGKILL);
    Wait(pid);
  }
  if (log >= 0) close(log);
}

std::string FindFfmpeg() {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = (folder.empty() ? "." : folder) + "/ffmpeg";
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  throw RunError("ffmpeg is not on PATH; a video needs it (Debian: apt-get install ffmpeg)");
}

void StartFfmpeg(FfmpegProcess& process, const std::string& program,
                 const std::vector<std::string>& arguments) {
  std::string logName = (std::filesystem::temp_directory_path() / "vortiga-ffmpeg-XXXXXX").string();
  process.log = MakeUniqueFile(logName);
  if (process.log < 0)
    throw RunError("cannot make a temporary file for ffmpeg's messages: " +
                   std::string(std::strerror(errno)));
  unlink(logName.c_str());  // nothing to clean up, however we end

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0)
    throw RunError("cannot make a pipe to ffmpeg: " + std::string(std::strerror(errno)));
  process.input = pipeEnds[1];
  // A few frames in flight, so drawing and encoding overlap; the kernel may refuse, which is fine.
  fcntl(process.input, F_SETPIPE_SZ, 8 << 20);

  const ChildDescriptor descriptors[] = {{STDIN_FILENO, pipeEnds[0]}, {STDERR_FILENO, process.log}};
  int error = 0;
  process.pid = StartChild(program, arguments, descriptors, error);
  close(pipeEnds[0]);
  if (process.pid < 0) throw RunError("cannot start '" + program + "': " + std::strerror(error));
  process.killTicket = KillOnSignal(process.pid);
}

void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ThrowIfInterrupted();
    const ssize_t written = write(process.input, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
      ForgetChild(process.killTicket);
      const int status = Wait(process.pid);
      process.pid = -1;
      throw RunError("ffmpeg stopped while taking frames (" + Describe(status) +
                     "): " + LastMessage(process.log));
    }
    bytes += written;
    size -= std::size_t(written);
  }
}

void FinishFfmpeg(FfmpegProcess& process) {
  close(process.input);
  process.input = -1;
  // Its output is open by now: once it ends, the signal handler has only
  // to remove it, and would kill nothing or, late, someone else.
  ForgetChild(process.killTicket);
  int status = 0;
  while (waitpid(process.pid, &status, 0) < 0) {
    if (errno != EINTR) break;
    ThrowIfInterrupted();  // the destructor kills it
  }
  process.pid = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw RunError("ffmpeg failed (" + Describe(status) + "): " + LastMessage(process.log));
  }
}

}  // namespace vortiga
