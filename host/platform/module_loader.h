// SPDX-License-Identifier: GPL-2.0-or-later
// host: finding and loading a module file the way the player does:
// load the library, then look QueryModule up by name. The module's code is
// never linked into the tool. Every mistake a user can make with a module
// file is told in one line before anything of it is called but its
// constructors: something other than a regular file (a FIFO, a folder), a
// library for another machine, a file cut short, a QueryModule or a hook
// that is null, data or outside the module's own code, a damaged descriptor
// (host/platform/module_check.h). While it is loaded, a module that ends
// the process is told as such (host/platform/module_guard.h).
#pragma once

#include <string>

#include "module/module_descriptor.h"

namespace vortiga {

struct LoadedModule {
  void* handle = nullptr;
  QueryModuleRoutine queryModule = nullptr;           // looked up by name
  QueryModuleRoutine queryModuleByOrdinal = nullptr;  // export ordinal 1; null where there are no ordinals
  int guard = -1;                                     // module_guard.h's ticket
};

// Throws HostError naming the file when it does not load or lacks QueryModule.
LoadedModule LoadModule(const std::string& path);

// Lets the file go again (a long-lived host that loads a module per run);
// the routines found in it are no longer callable afterwards.
void UnloadModule(LoadedModule& module);

// The module file beside the running tool: Vortiga.so natively, Vortiga.svp
// on Windows; natively the running tool is the tool proper, which lies
// beside its module in a build tree and once installed (in lib/vortiga).
// When there is none beside it, ../lib/vortiga/Vortiga.so from the tool's
// folder if that exists (a tool proper put in bin/).
std::string DefaultModulePath();

}  // namespace vortiga
