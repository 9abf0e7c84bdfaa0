// SPDX-License-Identifier: GPL-2.0-or-later
#include <windows.h>

#include <algorithm>

#include "host/platform/machine_memory.h"

namespace vortiga {

std::uint64_t PhysicalMemoryBytes() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  // A 32-bit tool reaches no more than its address space, whatever the machine has.
  return sizeof(void*) == 4 ? std::min<std::uint64_t>(status.ullTotalPhys, status.ullTotalVirtual)
                            : status.ullTotalPhys;
}

}  // namespace vortiga
