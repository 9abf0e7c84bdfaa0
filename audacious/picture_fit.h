// SPDX-License-Identifier: GPL-2.0-or-later
// audacious: where the picture goes in the widget, for both toolkits'
// widgets. Portable arithmetic.
#pragma once

#include "core/frame_pipeline.h"

namespace vortiga {

struct FitRect {
  int x = 0, y = 0, width = 1, height = 1;
};

// The largest rectangle of the picture's aspect ratio inside a widget of
// `widget` pixels, centred (the odd pixel of the margin after the picture),
// at least 1x1; an empty widget is taken as 1x1.
FitRect FitPicture(FrameSize picture, FrameSize widget);

}  // namespace vortiga
