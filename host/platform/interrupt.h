// host: Ctrl-C and SIGTERM during a render. The handler only notes the
// signal; the render loop sees it between frames (or as an interrupted
// write), stops ffmpeg and removes what it started writing.
#pragma once

namespace vortiga {

// Also ignores SIGPIPE, so a dead ffmpeg shows up as a failed write.
void CatchInterrupts();

// The signal caught so far, or 0.
int InterruptSignal();

// Throws RunError naming the signal once one was caught.
void ThrowIfInterrupted();

}  // namespace vortiga
