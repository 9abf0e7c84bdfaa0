// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: what the portable signal handling (interrupt.cpp) needs of
// each platform, apart from the portable header: each step is safe to take
// in a signal handler.
#pragma once

namespace vortiga {

// Installs `handler` for every signal that ends the tool, and ignores
// SIGPIPE and SIGXFSZ where there are such.
void InstallEndingHandler(void (*handler)(int));

// Installs `handler` for the faults a crash raises; once it returns, the
// fault goes on to what handled it before, so the process still ends by it.
// Windows: an unhandled exception, told in one line, ending the process
// with the exception's code.
void InstallFaultHandler(void (*handler)(int));

// Called first thing in the handler, for a platform that must install it again.
void AfterEndingSignal(int signal);

// "INT", "TERM", ..., "RTMIN+3"
const char* EndingSignalName(int signal);

// In a child between fork and exec: every signal we catch or ignore back at
// its default (POSIX only).
void RestoreSignalDefaults();

// Kills the child and its group, and waits for it.
void KillChildNow(int processId);

// Removes a temporary file, or a temporary folder and the files in it.
void RemoveNow(const char* path, bool folder);

// Writes `line` to stderr and ends the process with status 1.
[[noreturn]] void ExitNow(const char* line);

}  // namespace vortiga
