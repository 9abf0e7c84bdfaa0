// SPDX-License-Identifier: GPL-2.0-or-later
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "host/platform/ending_signals.h"
#include "host/platform/signal_steps.h"

namespace vortiga {

namespace {

// Every signal whose default ends the process and that may be caught, but
// for the faults a bug raises, and SIGPIPE and SIGXFSZ, which are ignored;
// the real-time signals are added from SIGRTMIN on.
#define VORTIGA_SIGNAL_NUMBER(name) SIG##name,
#define VORTIGA_SIGNAL_NAME(name) #name,
constexpr int kEnding[] = {VORTIGA_ENDING_SIGNALS(VORTIGA_SIGNAL_NUMBER)};
constexpr const char* kEndingNames[] = {VORTIGA_ENDING_SIGNALS(VORTIGA_SIGNAL_NAME)};
#undef VORTIGA_SIGNAL_NUMBER
#undef VORTIGA_SIGNAL_NAME

constexpr int kMostRealTime = VORTIGA_MOST_REAL_TIME_SIGNALS;
char realTimeNames[kMostRealTime][12];  // "RTMIN+3", filled before the handler is installed

template <class Each>
void ForEachEndingSignal(Each each) {
  for (int signal : kEnding) each(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX && signal - SIGRTMIN < kMostRealTime; ++signal) each(signal);
}

constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction faultsBefore[std::size(kFaults)];
void (*faultHandler)(int) = nullptr;

// A stack of its own, so a module that overflowed the main thread's stack
// is still seen.
alignas(16) char faultStack[64 * 1024];

void HandleFault(int signal, siginfo_t* info, void*) {
  faultHandler(signal);
  for (std::size_t i = 0; i < std::size(kFaults); ++i) {
    if (kFaults[i] == signal) sigaction(signal, &faultsBefore[i], nullptr);
  }
  // A fault the processor raised comes back as the instruction runs again;
  // one that was sent (abort, kill) is sent again, to be taken once we return.
  if (info == nullptr || info->si_code <= 0) raise(signal);
}

}  // namespace

void InstallFaultHandler(void (*handler)(int)) {
  static bool installed = false;
  if (installed) return;
  installed = true;
  faultHandler = handler;
  stack_t stack{};
  stack.ss_sp = faultStack;
  stack.ss_size = sizeof faultStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = HandleFault;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (std::size_t i = 0; i < std::size(kFaults); ++i) sigaction(kFaults[i], &action, &faultsBefore[i]);
}

void InstallEndingHandler(void (*handler)(int)) {
  for (int n = 0; n < kMostRealTime; ++n)
    std::snprintf(realTimeNames[n], sizeof realTimeNames[n], "RTMIN+%d", n);
  std::memcpy(realTimeNames[0], "RTMIN", 6);
  struct sigaction action {};
  action.sa_handler = handler;
  VortigaEndingSignalSet(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a write blocked on ffmpeg returns at once
  ForEachEndingSignal([&](int signal) { sigaction(signal, &action, nullptr); });
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // The launcher held them back until now: one that came meanwhile is
  // handled here, as any later one would be.
  pthread_sigmask(SIG_UNBLOCK, &action.sa_mask, nullptr);
}

void AfterEndingSignal(int) {}

const char* EndingSignalName(int signal) {
  for (std::size_t i = 0; i < std::size(kEnding); ++i) {
    if (kEnding[i] == signal) return kEndingNames[i];
  }
  if (signal >= SIGRTMIN && signal - SIGRTMIN < kMostRealTime) return realTimeNames[signal - SIGRTMIN];
  return "NAL";
}

void RestoreSignalDefaults() {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  ForEachEndingSignal([&](int signal) { sigaction(signal, &defaults, nullptr); });
  for (int signal : {SIGPIPE, SIGXFSZ}) sigaction(signal, &defaults, nullptr);
  for (int signal : kFaults) sigaction(signal, &defaults, nullptr);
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
