// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: where a loaded module's code lies: the executable mappings
// the loader made of its file, and nothing of the libraries it uses. A
// routine the host calls (QueryModule and every hook of the descriptor) must
// start inside one of them, so that a hook that is null, points at data or
// into another library (libc's exit, say) is refused by its name before any
// call; and an exit with the module's code on the stack is told as the
// module's (host/platform/module_guard.h).
#pragma once

#include <cstdint>

namespace vortiga {

struct CodeRange {
  std::uintptr_t begin = 0, end = 0;  // [begin, end)
};

// A module file has a handful of executable mappings; one is the rule.
struct ModuleCode {
  static constexpr int kMostRanges = 8;
  CodeRange ranges[kMostRanges] = {};
  int count = 0;

  bool Holds(const void* address) const {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    for (int i = 0; i < count; ++i) {
      if (at >= ranges[i].begin && at < ranges[i].end) return true;
    }
    return false;
  }
};

// The executable mappings of the library `handle` (dlopen's or
// LoadLibrary's) names; no ranges when the loader cannot tell.
ModuleCode FindModuleCode(void* handle);

}  // namespace vortiga
