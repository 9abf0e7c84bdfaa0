// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/platform/module_check.h"

#include "host/host_error.h"

namespace vortiga {

namespace {

constexpr std::size_t kLongestName = 255;

}  // namespace

void CheckDescriptor(const ModuleDescriptor* descriptor, const std::string& path,
                     bool (*readable)(const void* at, std::size_t size)) {
  const std::string bad = "module '" + path + "' is not a Vortiga module: ";
  if (descriptor == nullptr) throw HostError(bad + "QueryModule returns no descriptor");
  if (!readable(descriptor, sizeof *descriptor)) {
    throw HostError(bad + "QueryModule returns an address that cannot be read");
  }
  if (descriptor->headWord != 0 || descriptor->hostBits != 7) {
    throw HostError(bad + "its descriptor starts " + std::to_string(descriptor->headWord) + " and has " +
                    std::to_string(descriptor->hostBits) + " where 0 and 7 belong");
  }
  if (descriptor->voidHook == nullptr || descriptor->drawFrame == nullptr ||
      descriptor->successHookA == nullptr || descriptor->successHookB == nullptr) {
    throw HostError(bad + "its descriptor lacks a routine");
  }
  const char* name = descriptor->displayName;
  for (std::size_t i = 0;; ++i) {
    if (name == nullptr || !readable(name + i, 1)) throw HostError(bad + "its display name cannot be read");
    if (name[i] == '\0') break;
    if (i == kLongestName) throw HostError(bad + "its display name runs on past 255 characters");
  }
}

}  // namespace vortiga
