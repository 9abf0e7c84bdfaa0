// SPDX-License-Identifier: GPL-2.0-or-later
#include <dlfcn.h>

#include "host/platform/symbols.h"

namespace vortiga {

void* NextDefinition(const char* name) { return dlsym(RTLD_NEXT, name); }

void* LoadedRoutine(const char* library, const char* name) {
  void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  void* routine = dlsym(handle, name);
  dlclose(handle);  // only the count RTLD_NOLOAD added: the library stays
  return routine;
}

}  // namespace vortiga
