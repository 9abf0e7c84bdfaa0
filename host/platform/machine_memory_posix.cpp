// SPDX-License-Identifier: GPL-2.0-or-later
#include <unistd.h>

#include "host/platform/machine_memory.h"

namespace vortiga {

// Multiplies the system's page count by its page size.
std::uint64_t PhysicalMemoryBytes() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 on failure; both factors are widened first, so a 32-bit long does not
  // overflow.
  return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

}  // namespace vortiga
