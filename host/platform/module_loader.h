// SPDX-License-Identifier: GPL-2.0-or-later
// host: finding and loading a module file the way the player does:
// load the library, then look QueryModule up by name. The module's code is
// never linked into the tool.
#pragma once

#include <string>

#include "module/module_descriptor.h"

namespace vortiga {

struct LoadedModule {
  void* handle;
  QueryModuleRoutine queryModule;           // looked up by name
  QueryModuleRoutine queryModuleByOrdinal;  // export ordinal 1; null where there are no ordinals
};

// Throws HostError naming the file when it does not load or lacks QueryModule.
LoadedModule LoadModule(const std::string& path);

// Lets the file go again (a long-lived host that loads a module per run);
// the routines found in it are no longer callable afterwards.
void UnloadModule(LoadedModule& module);

// The module file beside the running tool: Vortiga.so natively, Vortiga.svp
// on Windows. Natively, when there is none beside it, ../lib/vortiga/Vortiga.so
// from the tool's folder if that exists (the installed layout).
std::string DefaultModulePath();

}  // namespace vortiga
