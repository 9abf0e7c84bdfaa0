// host/platform: the signals that end the tool: SIGINT, SIGTERM, SIGHUP and
// SIGQUIT (Ctrl-C, kill, a closed terminal, Ctrl-\). Whatever ends the tool
// removes the temporaries it made and takes its child processes with it.
//
// A command that works in steps (a render, frame by frame) calls
// CatchInterrupts: the first signal is then only noted, the command sees it
// between steps or as an interrupted wait, and unwinds, its outputs removing
// their own temporaries. Anywhere else, or at a second signal, the handler
// itself kills the children and removes the temporaries it was told of,
// prints the same one line and exits with status 1. SIGPIPE is ignored, so
// a reader that went away (ffmpeg, a FIFO's) shows as a failed write.
#pragma once

#include <string>

namespace vortiga {

// Installs the handler; every command runs under it. Idempotent.
void CatchSignals();

// CatchSignals, and the first signal only noted for ThrowIfInterrupted.
void CatchInterrupts();

// The signal caught so far, or 0.
int InterruptSignal();

// Throws RunError naming the signal once one was caught.
void ThrowIfInterrupted();

// What the handler undoes when it ends the tool itself. Each returns a
// ticket for Forget, or -1 when every place is taken (a handful suffice: a
// render has at most four outputs and one child).
int RemoveOnSignal(const std::string& path, bool folder);
int KillOnSignal(int processId);  // the child and its process group
void ForgetRemoval(int ticket);
void ForgetChild(int ticket);

}  // namespace vortiga
