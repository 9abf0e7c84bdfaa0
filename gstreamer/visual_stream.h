// gstreamer: the element's frame clock, over the analysis core. Samples come
// as the pipeline streams them, each buffer at the sample index its
// timestamp names (index 0 at the stream's time 0, as sample 0 of a file is),
// and frame n is made from the snapshot whose first sample is
// FrameFirstSample(n, rate, fps), as soon as the samples it needs are held:
// the same snapshot `vortiga render` makes for its frame n, whatever the
// sizes of the buffers. A frame needs LookAheadSamples(rate) samples from its
// first on, which is the element's latency.
//
// Once the sound has ended, the frames whose first sample lies inside it are
// still made, as the render makes FramesCovering(samples, rate, fps) frames,
// and none past it. Plain C++: the element turns caps, timestamps and events
// into these calls.
#pragma once

#include <cstdint>

#include "analysis/frame_clock.h"
#include "analysis/host_snapshot.h"
#include "analysis/snapshot_maker.h"

namespace vortiga {

struct VisualStream {
  std::int64_t rate = 0;
  FrameRate fps;
  SnapshotMaker maker;
  std::int64_t next = 0;  // the next frame to make or drop
};

// Throws std::invalid_argument for a rate outside kLowestRate ... kHighestRate.
VisualStream MakeVisualStream(std::int64_t rate, FrameRate fps);

// A start, a seek or a jump in the timestamps: the next sample pushed has
// index `index`, the samples before it are silence, and the next frame is the
// first whose waveform starts there or later.
void RestartStream(VisualStream& stream, std::int64_t index);

// Whether a buffer whose first sample has index `index` breaks off from the
// held samples. It continues them when it starts within 40 ms of their end
// (timestamps are rounded to nanoseconds, and decoders drift a little);
// further off, the sound before it is over and the stream starts again at
// `index`.
bool BreaksOff(const VisualStream& stream, std::int64_t index);

// The frame rate renegotiated: the next frame is the first at the new rate
// whose first sample is at or after that of the next frame at the old one.
void ChangeFrameRate(VisualStream& stream, FrameRate fps);

std::int64_t FirstSampleOf(const VisualStream& stream, std::int64_t frame);

// Whether the next frame can be made now.
bool NextFrameReady(const VisualStream& stream);

// Makes the next frame's snapshot and moves on to the frame after it.
void MakeNextSnapshot(VisualStream& stream, HostSnapshot& out);

// Moves on without making the next frame (it is late).
void SkipNextFrame(VisualStream& stream);

}  // namespace vortiga
