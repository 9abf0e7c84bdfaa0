#include "host/video/ffmpeg_process.h"

#include <fcntl.h>
#include <poll.h>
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

[[noreturn]] void Stopped(FfmpegProcess& process, const char* taking) {
  ForgetChild(process.killTicket);
  const int status = Wait(process.pid);
  process.pid = -1;
  throw RunError(std::string("ffmpeg stopped while taking ") + taking + " (" + Describe(status) +
                 "): " + LastMessage(process.log));
}

// Writes what the pipe takes now; false when it would block.
bool WriteSome(FfmpegProcess& process, int fd, const char*& bytes, std::size_t& size, const char* what) {
  const ssize_t written = write(fd, bytes, size);
  if (written < 0 && (errno == EAGAIN || errno == EINTR)) return false;
  if (written < 0) Stopped(process, what);
  bytes += written;
  size -= std::size_t(written);
  return true;
}

std::size_t PendingSound(const FfmpegProcess& process) {
  return process.pendingSound.size() - process.pendingFrom;
}

bool SoundLeft(const FfmpegProcess& process) { return process.sound >= 0; }

// Pulls sound while none is pending and writes what the pipe takes; closes
// the pipe once the source is spent and all of it is written.
void WriteSomeSound(FfmpegProcess& process) {
  while (SoundLeft(process)) {
    if (PendingSound(process) == 0) {
      process.pendingSound.clear();
      process.pendingFrom = 0;
      if (!process.moreSound || !process.moreSound(process.pendingSound)) {
        close(process.sound);  // the end of the sound, for ffmpeg
        process.sound = -1;
        return;
      }
      continue;
    }
    const char* bytes = process.pendingSound.data() + process.pendingFrom;
    std::size_t size = PendingSound(process);
    const std::size_t before = size;
    const bool wrote = WriteSome(process, process.sound, bytes, size, "sound");
    process.pendingFrom += before - size;
    if (!wrote) return;  // the pipe is full
  }
}

// Waits until the frame pipe (if `frames`) or the sound pipe takes more;
// sees an interrupt.
void AwaitPipes(FfmpegProcess& process, bool frames) {
  pollfd pipes[2] = {};
  nfds_t count = 0;
  if (frames) pipes[count++] = {process.input, POLLOUT, 0};
  if (SoundLeft(process)) pipes[count++] = {process.sound, POLLOUT, 0};
  ThrowIfInterrupted();
  if (poll(pipes, count, -1) < 0 && errno != EINTR) {
    throw RunError("cannot wait for ffmpeg: " + std::string(std::strerror(errno)));
  }
  ThrowIfInterrupted();
}

}  // namespace

FfmpegProcess::~FfmpegProcess() {
  ForgetChild(killTicket);
  if (input >= 0) close(input);
  if (sound >= 0) close(sound);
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
                 const std::vector<std::string>& arguments,
                 std::function<bool(std::vector<char>&)> moreSound) {
  const bool withSound = bool(moreSound);
  process.moreSound = std::move(moreSound);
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
  fcntl(process.input, F_SETFL, O_NONBLOCK);
  int soundEnds[2] = {-1, -1};
  if (withSound) {
    if (pipe2(soundEnds, O_CLOEXEC) != 0) {
      close(pipeEnds[0]);
      throw RunError("cannot make a pipe to ffmpeg: " + std::string(std::strerror(errno)));
    }
    process.sound = soundEnds[1];
    fcntl(process.sound, F_SETPIPE_SZ, 1 << 20);
    fcntl(process.sound, F_SETFL, O_NONBLOCK);
  }

  const ChildDescriptor descriptors[] = {
      {STDIN_FILENO, pipeEnds[0]}, {STDERR_FILENO, process.log}, {3, soundEnds[0]}};
  int error = 0;
  process.pid = StartChild(program, arguments, std::span(descriptors).first(withSound ? 3 : 2), error);
  close(pipeEnds[0]);
  if (withSound) close(soundEnds[0]);
  if (process.pid < 0) throw RunError("cannot start '" + program + "': " + std::strerror(error));
  process.killTicket = KillOnSignal(process.pid);
}

void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ThrowIfInterrupted();
    WriteSomeSound(process);
    if (!WriteSome(process, process.input, bytes, size, "frames")) AwaitPipes(process, true);
  }
}

void FinishFfmpeg(FfmpegProcess& process) {
  close(process.input);
  process.input = -1;
  for (WriteSomeSound(process); SoundLeft(process); WriteSomeSound(process)) AwaitPipes(process, false);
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
