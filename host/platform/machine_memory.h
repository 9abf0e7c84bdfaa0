// SPDX-License-Identifier: GPL-2.0-or-later
// host: how much memory this machine has, so that a frame too large for it
// is refused with a reason before anything is allocated, rather than
// ending in the kernel's out-of-memory killer.
#pragma once

#include <cstdint>

namespace vortiga {

// Physical memory in bytes; 0 where it cannot be told.
std::uint64_t PhysicalMemoryBytes();

}  // namespace vortiga
