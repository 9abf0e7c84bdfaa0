// SPDX-License-Identifier: GPL-2.0-or-later
// host: the frame command's repeated, concurrent drawing. The module keeps
// no state, so every thread that draws the same frames from the same start
// must end with the same buffer as one thread drawing them alone.
#pragma once

#include <cstdint>
#include <vector>

#include "host/io/snapshot_file.h"
#include "module/module_descriptor.h"

namespace vortiga {

struct FrameSoak {
  DrawFrameRoutine drawFrame;
  std::int32_t width, height, pitch;
  int repeat;   // frames drawn one over the other into each buffer
  int threads;  // buffers drawn at once, each on its own thread
};

struct SoakResult {
  std::vector<std::uint32_t> pixels;  // the buffer after `repeat` frames
  std::int32_t result;                // DrawFrame's result on the last frame
  double seconds;                     // wall time of the concurrent drawing alone
};

// Draws the reference on this thread, then the same on `threads` threads,
// each into its own copy of `start` with its own copy of `snapshot`. Throws
// HostError naming the first thread whose buffer or result differs.
SoakResult RunFrameSoak(const FrameSoak& soak, const std::vector<std::uint32_t>& start,
                        const HeldSnapshot& snapshot);

}  // namespace vortiga
