// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows tool writes no folders and starts no children; the C run-time
// raises SIGINT and SIGBREAK for Ctrl-C and Ctrl-Break.
#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "host/platform/module_guard_steps.h"
#include "host/platform/signal_steps.h"

namespace vortiga {

namespace {

void (*installed)(int) = nullptr;
void (*faultHandler)(int) = nullptr;

const char* ExceptionName(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION: return "access violation";
    case EXCEPTION_ILLEGAL_INSTRUCTION: return "illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION: return "privileged instruction";
    case EXCEPTION_INT_DIVIDE_BY_ZERO: return "division by zero";
    case EXCEPTION_STACK_OVERFLOW: return "stack overflow";
    case EXCEPTION_IN_PAGE_ERROR: return "page not readable";
    case EXCEPTION_DATATYPE_MISALIGNMENT: return "misaligned access";
    default: return "exception";
  }
}

// Left alone, an unhandled exception starts a debugger (Wine's prints pages
// of it and waits) or a dialog: instead one line, and the process ends with
// the exception's code, as Windows ends it.
LONG WINAPI TellFault(EXCEPTION_POINTERS* fault) {
  const EXCEPTION_RECORD& record = *fault->ExceptionRecord;
  faultHandler(0);
  const char* module = ModuleRunningAt(record.ExceptionAddress);
  char line[1400];
  std::snprintf(line, sizeof line, "vortiga: %s%s%s faulted: %s (0x%08lX) at 0x%p\n", module ? "module '" : "the tool",
                module ? module : "", module ? "'" : "", ExceptionName(record.ExceptionCode),
                static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress);
  _write(2, line, unsigned(std::strlen(line)));
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void InstallFaultHandler(void (*handler)(int)) {
  faultHandler = handler;
  SetErrorMode(SetErrorMode(0) | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(TellFault);
}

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

// Not _exit: that ends the process the way ExitProcess does, telling every
// DLL, vortiga-watch.dll among them, which may be how we got here.
void ExitNow(const char* line) {
  _write(2, line, unsigned(std::strlen(line)));
  TerminateProcess(GetCurrentProcess(), 1);
  _exit(1);  // not reached
}

}  // namespace vortiga
