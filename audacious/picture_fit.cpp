// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/picture_fit.h"

#include <algorithm>
#include <cstdint>

namespace vortiga {

// Compares the two aspect ratios by cross-multiplying in 64 bits, so no fraction is lost, then
// fills the tighter side and derives the other, rounded down. 640x480 in 1000x500 gives 666x500 at
// x 167, y 0.
FitRect FitPicture(FrameSize picture, FrameSize widget) {
  const std::int64_t pw = std::max(picture.width, 1), ph = std::max(picture.height, 1);
  const std::int64_t ww = std::max(widget.width, 1), wh = std::max(widget.height, 1);
  FitRect fit;
  if (ww * ph <= wh * pw) {  // as wide as the widget
    fit.width = int(ww);
    fit.height = int(std::max<std::int64_t>(ww * ph / pw, 1));
  } else {  // as tall
    fit.height = int(wh);
    fit.width = int(std::max<std::int64_t>(wh * pw / ph, 1));
  }
  fit.x = int((ww - fit.width) / 2);
  fit.y = int((wh - fit.height) / 2);
  return fit;
}

}  // namespace vortiga
