// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/platform/module_check.h"

#include "host/host_error.h"

namespace vortiga {

namespace {

// Refuses a module by throwing HostError at the first thing found wrong, each message opening with
// the same words that name the file. CheckDescriptor goes from the pointer to the leading words,
// the hooks and the display name, and puts memory the module points at to `readable` before
// reading it. Each hook goes through CheckInCode, which also serves alone for a single routine.
constexpr std::size_t kLongestName = 255;

std::string NotAModule(const std::string& path) { return "module '" + path + "' is not a Vortiga module: "; }

// Takes a routine of any signature, so that all the hooks fit one table of plain addresses.
template <class Routine>
const void* Address(Routine routine) {
  return reinterpret_cast<const void*>(routine);
}

}  // namespace

void CheckInCode(const void* routine, const char* name, const std::string& path, const ModuleCode& code) {
  if (code.count == 0 || code.Holds(routine)) return;
  throw HostError(NotAModule(path) + "its " + name + " lies outside the module's code");
}

void CheckDescriptor(const ModuleDescriptor* descriptor, const std::string& path, const ModuleCode& code,
                     bool (*readable)(const void* at, std::size_t size)) {
  const std::string bad = NotAModule(path);
  if (descriptor == nullptr) throw HostError(bad + "QueryModule returns no descriptor");
  if (!readable(descriptor, sizeof *descriptor)) {
    throw HostError(bad + "QueryModule returns an address that cannot be read");
  }
  if (descriptor->headWord != 0 || descriptor->hostBits != 7) {
    throw HostError(bad + "its descriptor starts " + std::to_string(descriptor->headWord) + " and has " +
                    std::to_string(descriptor->hostBits) + " where 0 and 7 belong");
  }
  const struct {
    const void* routine;
    const char* name;
  } hooks[] = {{Address(descriptor->voidHook), "VoidHook (voidHook)"},
               {Address(descriptor->drawFrame), "DrawFrame (drawFrame)"},
               {Address(descriptor->successHookA), "SuccessHook (successHookA)"},
               {Address(descriptor->successHookB), "SuccessHook (successHookB)"}};
  for (const auto& hook : hooks) {
    // Null needs its own test: CheckInCode lets everything pass when the code has no ranges.
    if (hook.routine == nullptr) throw HostError(bad + "its descriptor lacks a routine: " + hook.name + " is null");
    CheckInCode(hook.routine, hook.name, path, code);
  }
  const char* name = descriptor->displayName;
  for (std::size_t i = 0;; ++i) {
    // Asked byte by byte, since a short name may end right before an unreadable page, which a
    // longer probe would run into.
    if (name == nullptr || !readable(name + i, 1)) throw HostError(bad + "its display name cannot be read");
    if (name[i] == '\0') break;
    // Comes after the test for the end: a zero at index 255 closes a name of 255 characters, any
    // other byte there is refused.
    if (i == kLongestName) throw HostError(bad + "its display name runs on past 255 characters");
  }
}

}  // namespace vortiga
