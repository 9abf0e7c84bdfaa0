// SPDX-License-Identifier: GPL-2.0-or-later
// visualizer: what one frame draws, read off the snapshot once: the two
// channels with their colours and the two ring groups about the centre.
#pragma once

#include <cstdint>

#include "module/audio_snapshot.h"
#include "raster/surface.h"
#include "visualizer/rings.h"
#include "visualizer/trace.h"

struct FrameParts {
  TraceChannel channels[2];  // the first, then the mirrored second
  RingGroup groups[2];       // A, then B
  std::int32_t cx, cy;       // width / 2 and height / 2
  std::int32_t reach;        // the smaller of the two
};

FrameParts FramePartsOf(const Surface& surface, const AudioSnapshot& snapshot);
