#include <dirent.h>
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "host/host_error.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kPlaces = 16;

volatile std::sig_atomic_t caught = 0;
std::atomic<bool> stepwise{false};

// Claimed, filled, then armed; the handler reads only what is armed.
struct Removal {
  std::atomic<bool> claimed{false}, armed{false};
  bool folder = false;
  char path[PATH_MAX] = {};
};
Removal removals[kPlaces];
std::atomic<int> children[kPlaces];

const char* Name(int signal) {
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

void Say(const char* text) {
  if (write(STDERR_FILENO, text, std::strlen(text)) < 0) return;  // nowhere to tell it
}

// A temporary folder holds only the files we wrote into it, no folders.
// Only async-signal-safe calls: no opendir, no std::filesystem.
void RemoveFolderNow(const char* path) {
  const int folder = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    alignas(8) char entries[4096];
    for (;;) {
      const long got = syscall(SYS_getdents64, folder, entries, sizeof entries);
      if (got <= 0) break;
      for (long at = 0; at < got;) {
        const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) unlinkat(folder, name, 0);
        at += entry->d_reclen;
      }
    }
    close(folder);
  }
  rmdir(path);
}

// A child first, so it writes no more into what goes next.
void UndoNow() {
  for (std::atomic<int>& child : children) {
    const int pid = child.exchange(0);
    if (pid <= 0) continue;
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  for (Removal& removal : removals) {
    if (!removal.armed.exchange(false)) continue;
    if (removal.folder) {
      RemoveFolderNow(removal.path);
    } else {
      unlink(removal.path);
    }
  }
}

void Handle(int signal) {
  const bool first = caught == 0;
  caught = signal;
  if (first && stepwise) return;
  UndoNow();
  Say("vortiga: interrupted by SIG");
  Say(Name(signal));
  Say("; no output written\n");
  _exit(1);
}

}  // namespace

void CatchSignals() {
  struct sigaction action {};
  action.sa_handler = Handle;
  sigemptyset(&action.sa_mask);
  for (int signal : kEndingSignals) sigaddset(&action.sa_mask, signal);
  action.sa_flags = 0;  // no SA_RESTART: a write blocked on ffmpeg returns at once
  for (int signal : kEndingSignals) sigaction(signal, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

void CatchInterrupts() {
  stepwise = true;
  CatchSignals();
}

int InterruptSignal() { return caught; }

void ThrowIfInterrupted() {
  if (caught == 0) return;
  throw RunError(std::string("interrupted by SIG") + Name(caught) + "; no output written");
}

int RemoveOnSignal(const std::string& path, bool folder) {
  if (path.size() >= PATH_MAX) return -1;
  for (int ticket = 0; ticket < kPlaces; ++ticket) {
    Removal& removal = removals[ticket];
    if (removal.claimed.exchange(true)) continue;
    removal.folder = folder;
    std::memcpy(removal.path, path.c_str(), path.size() + 1);
    removal.armed = true;
    return ticket;
  }
  return -1;
}

void ForgetRemoval(int ticket) {
  if (ticket < 0) return;
  removals[ticket].armed = false;
  removals[ticket].claimed = false;
}

int KillOnSignal(int processId) {
  for (int ticket = 0; ticket < kPlaces; ++ticket) {
    int none = 0;
    if (children[ticket].compare_exchange_strong(none, processId)) return ticket;
  }
  return -1;
}

void ForgetChild(int ticket) {
  if (ticket >= 0) children[ticket] = 0;
}

}  // namespace vortiga
