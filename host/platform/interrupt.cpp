#include "host/platform/interrupt.h"

#include <csignal>
#include <cstring>
#include <string>

#include "host/host_error.h"

namespace vortiga {

namespace {

volatile std::sig_atomic_t caught = 0;

void Note(int signal) { caught = signal; }

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = Note;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a write blocked on ffmpeg returns at once
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

int InterruptSignal() { return caught; }

void ThrowIfInterrupted() {
  if (caught == 0) return;
  throw RunError(std::string("interrupted by SIG") + sigabbrev_np(caught) + "; no output written");
}

}  // namespace vortiga
