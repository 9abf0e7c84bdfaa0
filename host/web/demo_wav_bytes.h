// SPDX-License-Identifier: GPL-2.0-or-later
// host/web: the built-in demo track as the bytes of a 16-bit stereo WAV file,
// the very file `vortiga demo-track` writes, made in memory. The page plays
// it through a media element like any file a visitor opens, so the demo
// takes the same path to the ear and to the analysis core.
#pragma once

#include <cstdint>
#include <vector>

namespace vortiga {

std::vector<std::uint8_t> DemoWavBytes();

}  // namespace vortiga
