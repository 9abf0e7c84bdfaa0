// SPDX-License-Identifier: GPL-2.0-or-later
// obs: the chosen audio source's samples laid out on OBS's clock. OBS stamps
// every buffer with the time (in nanoseconds) its first sample is meant to be
// heard, and plays that sample at that time plus the source's sync offset.
// The timeline numbers the samples from its first buffer (index 0 at
// `originNs`), so the sample at any time is one division away, and hands
// out the snapshot of the frame whose first sample is a given index.
//
// A buffer that starts within 40 ms of where the held samples end continues
// them, as OBS itself joins buffers whose stamps jitter; one further ahead
// starts the sound again at its own index, with silence before; one that
// goes back in time (a restarted media file, a clock reset) starts a new
// timeline at its stamp. Plain C++ over the core's frame stream, asked by
// sample: no OBS headers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "core/frame_stream.h"
#include "core/host_snapshot.h"

namespace vortiga {

struct SoundTimeline {
  std::int64_t rate = 0;
  bool started = false;     // a buffer has arrived since the last Forget
  std::int64_t originNs = 0;  // when sample 0 is heard
  FrameStream stream;
  std::int64_t lastFirst = -1;  // the newest frame handed out; frames only move on
};

// Throws std::invalid_argument for a rate outside kLowestRate ... kHighestRate.
SoundTimeline MakeSoundTimeline(std::int64_t rate, FrameRate fps);

// Drops every sample held; the next buffer begins a new timeline.
void Forget(SoundTimeline& timeline);

// Two channels of `frames` samples stamped `timestampNs`; for one channel
// pass the same span twice.
void PushBuffer(SoundTimeline& timeline, std::int64_t timestampNs, std::span<const float> left,
                std::span<const float> right);

// The index of the sample heard at `ns` (rounded down); before the origin
// the indices are negative, and there is silence.
std::int64_t SampleAt(const SoundTimeline& timeline, std::int64_t ns);

// The time sample `index` is heard.
std::int64_t TimeOfSample(const SoundTimeline& timeline, std::int64_t index);

// The frame to show when the sound wanted is the one starting at `wanted`:
// that frame when its samples are all held (and it is newer than the last
// frame handed out); else the newest frame the held samples make, which is
// late; else nothing new (keep the picture). Fills `out` and returns the
// frame's first sample.
std::optional<std::int64_t> NextFrame(SoundTimeline& timeline, std::int64_t wanted, HostSnapshot& out);

// Lets go of the samples no frame needs any more, with no frame made: a
// source nothing shows stays bounded.
void LetGoOfOld(SoundTimeline& timeline);

// The snapshot of silence: what every frame shows with no sound to follow.
HostSnapshot SilentSnapshot(std::int64_t rate);

}  // namespace vortiga
