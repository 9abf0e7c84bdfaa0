// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows tool writes no folders and starts no children; the C run-time
// raises SIGINT and SIGBREAK for Ctrl-C and Ctrl-Break.
#include <io.h>
#include <stdlib.h>

#include <csignal>
#include <cstring>
#include <initializer_list>

#include "host/platform/signal_steps.h"

namespace vortiga {

namespace {

void (*installed)(int) = nullptr;

}  // namespace

void InstallEndingHandler(void (*handler)(int)) {
  installed = handler;
  for (int signal : {SIGINT, SIGTERM, SIGBREAK}) std::signal(signal, handler);
}

// The C run-time resets a handler each time it runs.
void AfterEndingSignal(int signal) { std::signal(signal, installed); }

const char* EndingSignalName(int signal) {
  return signal == SIGINT ? "INT" : signal == SIGTERM ? "TERM" : "BREAK";
}

void KillChildNow(int) {}

void RemoveNow(const char* path, bool) { _unlink(path); }

void ExitNow(const char* line) {
  _write(2, line, unsigned(std::strlen(line)));
  _exit(1);
}

}  // namespace vortiga
