// SPDX-License-Identifier: GPL-2.0-or-later
#include "visualizer/frame_parts.h"

#include "visualizer/palette.h"

// Keeps pointers into the snapshot instead of copying samples or bytes, so the snapshot must
// outlive the returned parts; a 640x480 surface gives centre (320, 240) and reach 240.
FrameParts FramePartsOf(const Surface& surface, const AudioSnapshot& snapshot) {
  const std::int32_t cx = surface.width / 2;
  const std::int32_t cy = surface.height / 2;
  const std::uint8_t* spectrum = snapshot.spectrum;
  return {
      {{snapshot.waveform[0], false, kFirstTraceColor, kFirstBeamColor},
       {snapshot.waveform[1], true, kSecondTraceColor, kSecondBeamColor}},
      {{&spectrum[3], &spectrum[12], kRingGroupAColor}, {&spectrum[260], &spectrum[267], kRingGroupBColor}},
      cx,
      cy,
      cx < cy ? cx : cy};
}
