// The Windows tool writes no folders and starts no children: a signal from
// the C run-time (Ctrl-C, Ctrl-Break) removes the temporary files and ends it.
#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_error.h"
#include "host/platform/interrupt.h"

namespace vortiga {

namespace {

constexpr int kPlaces = 16;
constexpr std::size_t kLongestPath = 1024;

volatile std::sig_atomic_t caught = 0;
std::atomic<bool> stepwise{false};

struct Removal {
  std::atomic<bool> claimed{false}, armed{false};
  char path[kLongestPath] = {};
};
Removal removals[kPlaces];

const char* Name(int signal) { return signal == SIGINT ? "INT" : signal == SIGTERM ? "TERM" : "BREAK"; }

void Handle(int signal) {
  const bool first = caught == 0;
  caught = signal;
  if (first && stepwise) {
    std::signal(signal, Handle);  // the C run-time resets it for each signal
    return;
  }
  for (Removal& removal : removals) {
    if (removal.armed.exchange(false)) _unlink(removal.path);
  }
  const std::string line =
      std::string("vortiga: interrupted by SIG") + Name(signal) + "; no output written\n";
  _write(2, line.data(), unsigned(line.size()));
  _exit(1);
}

}  // namespace

void CatchSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, Handle);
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

int RemoveOnSignal(const std::string& path, bool) {
  if (path.size() >= kLongestPath) return -1;
  for (int ticket = 0; ticket < kPlaces; ++ticket) {
    Removal& removal = removals[ticket];
    if (removal.claimed.exchange(true)) continue;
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

int KillOnSignal(int) { return -1; }

void ForgetChild(int) {}

}  // namespace vortiga
