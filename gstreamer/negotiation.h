// SPDX-License-Identifier: GPL-2.0-or-later
// gstreamer: the `vortiga` element's caps and allocation. The audio it takes
// (interleaved 16-bit or float, 1 to 768 kHz, any number of channels), the
// video it gives (0x00RRGGBB words as BGRx or xRGB, any size, a frame rate
// whose terms stay below 2^20), the caps it settles on with downstream
// (nearest 640x480 at 60 frames a second), the buffer pool its frames go
// out in, and the copy of a drawn picture into one of its buffers.
//
// Called from the streaming thread (caps events and buffers) only.
#pragma once

#include <gst/gst.h>

#include <cstdint>

#include "core/frame_clock.h"
#include "gstreamer/element_state.h"

namespace vortiga {

// The sink and src pad templates, which the element's pads are made from.
void AddPadTemplates(GstElementClass* elementClass);

// The time frame n shows, in the audio's own timeline.
GstClockTime FrameTime(std::int64_t n, FrameRate fps);

// The audio caps from upstream: the stream of frames at their rate (begun
// anew when the rate changes), then the video side negotiated. False when
// either cannot be met.
bool SetAudioCaps(GstVortiga* self, GstCaps* caps);

// The video side: caps downstream takes, a buffer pool for them, and a frame
// pipeline of that size and rate (kept when neither changed). False when no
// caps or pool can be had; the module must be loaded.
bool NegotiateVideo(GstVortiga* self);

// Lets the buffer pool go (the element stops, or another replaces it).
void ReleasePool(ElementState& state);

// The pipeline's picture in a buffer from the pool, stamped as frame n, then
// pushed downstream; the flow result.
GstFlowReturn PushPicture(GstVortiga* self, std::int64_t n, GstClockTime pts, GstClockTime duration);

}  // namespace vortiga
