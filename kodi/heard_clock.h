// SPDX-License-Identifier: GPL-2.0-or-later
// kodi: which sample the listener hears while Kodi draws a frame. Portable
// arithmetic, tested without Kodi.
//
// Kodi's audio engine holds each buffer of sound meant for a visualization
// back by the output's delay, its own sync delay, and hands it over once its
// first sample reaches the speaker; the add-on asks for no further buffers
// of delay (GetSyncDelay is 0). So the sample heard at a moment is the first
// sample of the newest buffer plus the time since it came, at the stream's
// rate. The engine hands buffers over only when it runs, a few milliseconds
// either way of their moment, so the reading is smoothed as the live window
// smooths its sound server's (host/live/live_clock.h).
//
// A frame shows the waveform from its first sample and the spectrum of a
// window that reaches LookAheadSamples(rate) past it (26 ms at 44.1 kHz).
// Kodi hands sound over in buffers (100 ms each through pulseaudio), each as
// its first sample is heard, so the frame for the very sample heard would
// need sound not yet handed over during the last part of every buffer: the
// picture would stand still there and then leap. The frame drawn is the one
// whose window ends at the sound heard, all it shows already heard, and
// kLateUs further back for a buffer handed over late; never later than the
// newest the held samples can make (the core's NewestFrameFirst), and frames
// never step back.
#pragma once

#include <cstdint>
#include <optional>

#include "host/live/live_clock.h"

namespace vortiga {

// Without a buffer for this long, the sound has stopped (paused, or ended):
// the clock stands at the held samples' end and waits.
inline constexpr std::int64_t kStallNs = 250'000'000;

// How late Kodi may hand a buffer over, which the frames absorb.
inline constexpr std::int64_t kLateUs = 10'000;

struct HeardClock {
  std::int64_t rate = 0;
  std::int64_t behind = 0;            // samples from a frame's first to the sample heard
  std::optional<std::int64_t> first;  // the newest buffer's first sample ...
  std::int64_t arrivedNs = 0;         // ... and when it came
  HeardSmoother smoother;
  MonotonicFirst monotonic;
};

HeardClock MakeHeardClock(std::int64_t rate);

// A buffer whose first sample has index `first` came at `nowNs`.
void BufferArrived(HeardClock& clock, std::int64_t first, std::int64_t nowNs);

// The first sample of the frame to draw at `nowNs` (`behind` before the
// sample heard then), when the newest frame
// the held samples can make starts at `newest`: nothing before the first
// buffer, and never less than the frame before or than 0.
std::optional<std::int64_t> FrameFirstAt(HeardClock& clock, std::int64_t nowNs, std::int64_t newest);

}  // namespace vortiga
