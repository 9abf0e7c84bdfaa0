// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: a module that ends the process (exit(0) in its constructor,
// its QueryModule or its DrawFrame; ExitProcess under Windows) ends it with
// status 1 and one line, "vortiga: the module ended the process (module
// 'FILE')", its children killed and its temporaries removed, as a signal
// would: never with the module's own status, in silence, half a file left.
// A host that exits by its own choice while a module is loaded is left
// alone: only an exit made while the module's code runs is the module's.
//
// How that is told is the platform's: natively, an exit handler that looks
// for the module's code on the stack, and counts an exit in the loader
// while it runs the module's constructors; under Windows, the module's own
// imports of the routines that end a process are pointed at ours, and any
// end while LoadLibrary runs its DllMain is counted as the module's.
#pragma once

#include <string>

#include "host/platform/module_code.h"

namespace vortiga {

// While one lives, the library being loaded is `path`: an exit is its
// constructors'.
class ModuleLoading {
 public:
  explicit ModuleLoading(const std::string& path);
  ~ModuleLoading();
  ModuleLoading(const ModuleLoading&) = delete;
  ModuleLoading& operator=(const ModuleLoading&) = delete;
};

// Watches the loaded module `handle`, whose code is `code`, until
// UnguardModule; returns the ticket, or -1 when every place is taken (a
// host holds a handful of modules at most).
int GuardModule(void* handle, const ModuleCode& code, const std::string& path);
void UnguardModule(int ticket);

}  // namespace vortiga
