// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: what the portable guard (module_guard.cpp) and each
// platform's half of it offer each other.
#pragma once

namespace vortiga {

// The platform's: makes sure an exit is looked at (once per process).
void WatchForModuleExits();

// The platform's: where the module `handle` would end the process, ours
// ends it instead (nothing to do where an exit handler sees every exit).
void RedirectModuleExits(void* handle);

// The path of the watched module whose code holds `address`, or null.
const char* ModuleRunningAt(const void* address);

// The path of the module whose constructors run now, or null.
const char* ModuleBeingLoaded();

// Kills the children, removes the temporaries, prints the one line naming
// `path` and ends the process with status 1.
[[noreturn]] void EndForModule(const char* path);

}  // namespace vortiga
