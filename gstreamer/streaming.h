// SPDX-License-Identifier: GPL-2.0-or-later
// gstreamer: the `vortiga` element's streaming and events. Each audio buffer
// goes into the stream of frames at the sample its timestamp names, and
// every frame whose samples are then held is drawn and pushed, or dropped
// when downstream's QoS says it would be late (a call into the stream's
// SkipNextFrame). Caps events negotiate (negotiation.h); a segment is
// shared with the video; a jump in the timestamps, a new segment, another
// rate and EOS end the sound with the frames still owed, and no frame is
// shown twice; a flush starts again from black; the latency query adds the
// frames' look-ahead.
//
// No exception crosses into GStreamer: one that reaches a pad function is
// an element error.
#pragma once

#include <gst/gst.h>

#include "gstreamer/gst_vortiga.h"

namespace vortiga {

// The pads' chain, event and query functions.
void ConnectPads(GstVortiga* self);

// What a flush or a new start forgets: the QoS figures, the segment, the
// place in the stream; the picture goes back to black.
void ForgetStream(GstVortiga* self);

}  // namespace vortiga
