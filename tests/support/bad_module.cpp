// SPDX-License-Identifier: GPL-2.0-or-later
// Libraries that export a QueryModule but are no Vortiga module, one kind of
// fault each (BAD_MODULE_KIND): the host must refuse each in one line
// before it calls through the descriptor.
#include "module/module_descriptor.h"

namespace {

void Hook() {}
std::int32_t Success() { return 1; }
std::int32_t Draw(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, const AudioSnapshot*) {
  return 1;
}

}  // namespace

#if BAD_MODULE_KIND == 1  // QueryModule is a word of data, not a routine
extern "C" __attribute__((visibility("default"))) const int kNotARoutine __asm__("QueryModule") = 0;
#else
#if BAD_MODULE_KIND == 3
const ModuleDescriptor kDescriptor{1, "Wrong head", 7, Hook, Draw, Success, Success};
#elif BAD_MODULE_KIND == 4
const ModuleDescriptor kDescriptor{0, "No draw", 7, Hook, nullptr, Success, Success};
#elif BAD_MODULE_KIND == 5
const ModuleDescriptor kDescriptor{0, reinterpret_cast<const char*>(16), 7, Hook, Draw, Success, Success};
#endif
extern "C" __attribute__((visibility("default"))) const ModuleDescriptor* QueryModule() {
#if BAD_MODULE_KIND == 2    // no descriptor
  return nullptr;
#elif BAD_MODULE_KIND == 6  // an address nothing is mapped at
  return reinterpret_cast<const ModuleDescriptor*>(std::uintptr_t{4096});
#else
  return &kDescriptor;
#endif
}
#endif
