// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: the signals that end the tool: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (Ctrl-C, kill, a closed terminal, Ctrl-\), and every other signal
// whose default would end it and that can be caught (SIGUSR1, SIGUSR2,
// SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT, the
// real-time signals). Whatever ends the tool removes the temporaries it made
// and takes its child processes with it. The faults a crash raises
// (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT), most likely inside a module,
// still end the tool by that signal, with its core or a sanitizer's report:
// the handler only kills the children and removes the temporaries first,
// by their names, which is safe in a process that broke, and then hands the
// signal on to the handling it found (Windows: an unhandled exception is
// told in one line and ends the tool with its code, no debugger started).
//
// A command that works in steps (a render, frame by frame) calls
// CatchInterrupts: the first signal is then only noted, the command sees it
// between steps or as an interrupted wait, and unwinds, its outputs removing
// their own temporaries. Anywhere else, or at a second signal, the handler
// itself kills the children and removes the temporaries it was told of,
// prints the same one line and exits with status 1; so it does during a
// WaitingCall, a call that might otherwise wait for ever. SIGPIPE is
// ignored, so a reader that went away (ffmpeg, a FIFO's) shows as a failed
// write, and so is SIGXFSZ, so a file past `ulimit -f` shows as a write
// failing with EFBIG.
#pragma once

#include <string>

namespace vortiga {

// Installs the handler; every command runs under it. Idempotent. Then lets
// the ending signals through, on the calling thread: the launcher holds
// them back until the handler is in place, and one that came meanwhile is
// handled at once.
void CatchSignals();

// CatchSignals, and the first signal only noted for ThrowIfInterrupted.
void CatchInterrupts();

// The signal caught so far, or 0.
int InterruptSignal();

// Throws RunError naming the signal once one was caught.
void ThrowIfInterrupted();

// Around a call that may wait for ever (the open of a FIFO with no reader, a
// write to a full pipe, a poll, a wait for a child): while one lives, a
// signal ends the tool at once, as it does outside a stepwise command, for
// a signal only noted would be seen only once the call returns. Make it
// before the call, and make no call when Interrupted() says a signal came
// first.
class WaitingCall {
 public:
  WaitingCall();
  ~WaitingCall();
  WaitingCall(const WaitingCall&) = delete;
  WaitingCall& operator=(const WaitingCall&) = delete;
  bool Interrupted() const { return InterruptSignal() != 0; }
};

// What the handler undoes when it ends the tool itself. Each returns a
// ticket for Forget, or -1 when every place is taken (a handful suffice: a
// render has at most four outputs and one child).
int RemoveOnSignal(const std::string& path, bool folder);

// Kills the children and removes the temporaries now, and forgets them:
// safe in a signal handler and an exit handler.
void RemoveTemporariesNow();

// RemoveTemporariesNow, then `line` on stderr and the end with status 1, at
// once: for a library's callback that must not return (Xlib's, for a
// display that went away).
[[noreturn]] void EndNow(const char* line);
int KillOnSignal(int processId);  // the child and its process group
void ForgetRemoval(int ticket);
void ForgetChild(int ticket);

}  // namespace vortiga
