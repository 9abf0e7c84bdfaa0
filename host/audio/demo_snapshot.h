// SPDX-License-Identifier: GPL-2.0-or-later
// host: a built-in snapshot that looks like music, for the demo and for
// trying the module without an audio file.
#pragma once

#include <cstdint>
#include <vector>

namespace vortiga {

// 1296 bytes in the host's record layout: two waveform channels of layered
// sines, and a falling spectrum whose ring bytes light both ring groups.
std::vector<std::uint8_t> DemoSnapshot();

}  // namespace vortiga
