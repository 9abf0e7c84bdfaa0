// SPDX-License-Identifier: GPL-2.0-or-later
// Natively every exit() runs the exit handlers, on the thread that called
// it: ours looks at that thread's stack. The return address into the
// module's code sits right above exit's own frame, which libc can unwind,
// so a module without unwind tables of its own is found as well.
#include <execinfo.h>

#include <atomic>
#include <cstdlib>

#include "host/platform/module_guard_steps.h"

namespace vortiga {

namespace {

void LookAtExit() {
  if (const char* path = ModuleBeingLoaded()) EndForModule(path);
  void* frames[128];
  const int count = backtrace(frames, 128);
  for (int i = 0; i < count; ++i) {
    // A return address follows its call, which may be the routine's last instruction.
    if (const char* path = ModuleRunningAt(static_cast<char*>(frames[i]) - 1)) EndForModule(path);
  }
}

}  // namespace

void WatchForModuleExits() {
  static std::atomic<bool> watching{false};
  if (watching.exchange(true)) return;
  void* warmUp[1];
  backtrace(warmUp, 1);  // loads the unwinder now, not in the middle of an exit
  std::atexit(LookAtExit);
}

void RedirectModuleExits(void*) {}

}  // namespace vortiga
