// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/frame_fit.h"

#include <algorithm>
#include <cstdint>

namespace vortiga {

namespace {

// `frame` scaled to the largest size inside `box`, rounded to the nearest pixel.
FrameSize Scaled(FrameSize frame, FrameSize box) {
  const std::int64_t fw = frame.width, fh = frame.height, bw = box.width, bh = box.height;
  if (bw * fh <= bh * fw) {  // the width is the limit
    return {box.width, std::int32_t(std::max<std::int64_t>(1, (fh * bw * 2 + fw) / (fw * 2)))};
  }
  return {std::int32_t(std::max<std::int64_t>(1, (fw * bh * 2 + fh) / (fh * 2))), box.height};
}

}  // namespace

FrameSize ChooseFrameSize(std::optional<FrameSize> fixed, FrameSize output, FrameSize most) {
  if (output.width <= 0 || output.height <= 0) return {0, 0};
  const FrameSize frame = fixed ? *fixed : output;
  if (frame.width <= most.width && frame.height <= most.height) return frame;
  return Scaled(frame, most);
}

Placement FitFrame(FrameSize frame, FrameSize output) {
  if (frame.width <= 0 || frame.height <= 0 || output.width <= 0 || output.height <= 0) return {};
  const FrameSize fit = Scaled(frame, output);
  return {(output.width - fit.width) / 2, (output.height - fit.height) / 2, fit.width, fit.height};
}

}  // namespace vortiga
