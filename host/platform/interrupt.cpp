// SPDX-License-Identifier: GPL-2.0-or-later
// The portable half of the signal handling: what the handler undoes, and
// when it only notes the signal. The platform's steps are signal_steps.h.
#include "host/platform/interrupt.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

#include "host/host_error.h"
#include "host/platform/signal_steps.h"

namespace vortiga {

namespace {

constexpr int kPlaces = 16;
constexpr std::size_t kLongestPath = 4096;

std::atomic<int> caught{0};  // lock-free, so the handler may touch it
std::atomic<bool> stepwise{false};
std::atomic<int> waiting{0};  // WaitingCalls alive, on any thread

// Claimed, filled, then armed; the handler reads only what is armed.
struct Removal {
  std::atomic<bool> claimed{false}, armed{false};
  bool folder = false;
  char path[kLongestPath] = {};
};
Removal removals[kPlaces];
std::atomic<int> children[kPlaces];

// Appends `text` to `line`, which holds `size` bytes, in a signal handler.
void Append(char* line, std::size_t size, const char* text) {
  const std::size_t used = std::strlen(line);
  std::size_t i = 0;
  for (; text[i] != '\0' && used + i + 1 < size; ++i) line[used + i] = text[i];
  line[used + i] = '\0';
}

void Handle(int signal) {
  AfterEndingSignal(signal);
  const bool first = caught.exchange(signal) == 0;
  if (first && stepwise && waiting == 0) return;
  RemoveTemporariesNow();
  char line[96] = "vortiga: interrupted by SIG";
  Append(line, sizeof line, EndingSignalName(signal));
  Append(line, sizeof line, "; no output written\n");
  ExitNow(line);
}

// The process broke (most likely inside a module): what it made goes, and
// the fault goes on to whoever handled it before (the default, a core, a
// sanitizer's report).
void HandleFault(int) { RemoveTemporariesNow(); }

}  // namespace

void RemoveTemporariesNow() {
  // A child first, so it writes no more into what goes next.
  for (std::atomic<int>& child : children) {
    if (const int pid = child.exchange(0); pid > 0) KillChildNow(pid);
  }
  for (Removal& removal : removals) {
    if (removal.armed.exchange(false)) RemoveNow(removal.path, removal.folder);
  }
}

void EndNow(const char* line) {
  RemoveTemporariesNow();
  ExitNow(line);
}

void CatchSignals() {
  InstallEndingHandler(Handle);
  InstallFaultHandler(HandleFault);
}

void CatchInterrupts() {
  stepwise = true;
  CatchSignals();
}

int InterruptSignal() { return caught; }

// Counted first and checked after, so a signal either finds the count or is
// seen by Interrupted(): none slips in between.
WaitingCall::WaitingCall() { ++waiting; }

WaitingCall::~WaitingCall() { --waiting; }

void ThrowIfInterrupted() {
  if (caught == 0) return;
  throw RunError(std::string("interrupted by SIG") + EndingSignalName(caught) + "; no output written");
}

int RemoveOnSignal(const std::string& path, bool folder) {
  if (path.size() >= kLongestPath) return -1;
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
