#include "host/video/ffmpeg_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/host_error.h"
#include "host/platform/interrupt.h"

extern char** environ;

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
  const char* temporaryDir = std::getenv("TMPDIR");
  std::string logName =
      std::string(temporaryDir && *temporaryDir ? temporaryDir : "/tmp") + "/vortiga-ffmpeg-XXXXXX";
  process.log = mkstemp(logName.data());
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, process.log, STDERR_FILENO);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // we ignore it; ffmpeg should not inherit that
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int failed = posix_spawn(&process.pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipeEnds[0]);
  if (failed != 0) {
    process.pid = -1;
    throw RunError("cannot start '" + program + "': " + std::strerror(failed));
  }
}

void FeedFfmpeg(FfmpegProcess& process, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    ThrowIfInterrupted();
    const ssize_t written = write(process.input, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) {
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
