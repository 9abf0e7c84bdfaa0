#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <initializer_list>

#include "host/platform/signal_steps.h"

namespace vortiga {

void InstallEndingHandler(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART: a write blocked on ffmpeg returns at once
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void AfterEndingSignal(int) {}

const char* EndingSignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "INT";
    case SIGTERM:
      return "TERM";
    case SIGHUP:
      return "HUP";
    case SIGQUIT:
      return "QUIT";
  }
  return "NAL";
}

void KillChildNow(int processId) {
  kill(-processId, SIGKILL);
  kill(processId, SIGKILL);
  while (waitpid(processId, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// A temporary folder holds only the files we wrote into it. No opendir and
// no std::filesystem here: neither is safe in a signal handler.
void RemoveNow(const char* path, bool folder) {
  if (!folder) {
    unlink(path);
    return;
  }
  const int descriptor = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor >= 0) {
    alignas(8) char entries[4096];
    for (;;) {
      const long got = syscall(SYS_getdents64, descriptor, entries, sizeof entries);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
          unlinkat(descriptor, entry->d_name, 0);
        }
        at += entry->d_reclen;
      }
    }
    close(descriptor);
  }
  rmdir(path);
}

void ExitNow(const char* line) {
  if (write(STDERR_FILENO, line, std::strlen(line)) < 0) _exit(1);  // nowhere to tell it
  _exit(1);
}

}  // namespace vortiga
