// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: one frame of Vortiga, drawn over whatever the buffer holds.
//
// DrawFrame lays a Surface over the host's buffer and draws, always in this
// order: the first channel's trace with its fan of beams from the bottom-left
// corner, the second channel's mirrored trace with its beams from the
// bottom-right corner, then ring groups A and B about (width / 2, height / 2).
// Trace pixels replace, beams and outer rings OR, inner rings XOR, so the
// order decides every final pixel. Integer arithmetic only, truncating
// division, no state, no allocation; it reads the two waveform channels and
// four spectrum bytes of the snapshot, writes only pixels inside
// width x height, and returns 1 for every input.
#pragma once

#include <cstdint>

#include "module/audio_snapshot.h"

std::int32_t DrawFrame(std::uint32_t* pixels, std::int32_t width, std::int32_t height, std::int32_t pitch,
                       const AudioSnapshot* snapshot);
