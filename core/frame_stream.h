// SPDX-License-Identifier: GPL-2.0-or-later
// core: the one stream of frames every host draws from. Samples go in, in
// pieces of any size, each at its index in the stream (index 0 the stream's
// first sample, as sample 0 of a file is); snapshots come out, made by the
// analysis core (snapshot_maker.h) from exactly the samples they name, so
// the same sound gives the same snapshots whatever the host and however its
// samples were cut up.
//
// Two ways to ask for a frame, one rule for both:
//   - by index, for a host with a frame rate of its own (the render to a
//     file, the GStreamer element): frame n shows sample
//     origin + FrameFirstSample(n, rate, fps), the frames go in order, and a
//     frame that would be late can be skipped;
//   - by sample, for a host that shows whatever is heard at the moment a
//     frame appears (the live window, the page, the player plug-ins):
//     MakeSnapshotAt(first), with `first` never decreasing.
// A frame for sample s is the same bytes either way.
//
// A frame needs LookAheadSamples(rate) samples from its first on (the
// latency of a host that is fed as it plays); once the sound has ended the
// frames whose first sample lies inside it are still made, and none past it,
// as the render makes FramesCovering(samples) frames. About one window is
// held, however long the sound.
//
// Plain C++ and the analysis core: no files, no threads, no platform
// headers. Hosts turn their timestamps, seeks and events into these calls.
#pragma once

#include <cstdint>
#include <span>

#include "core/frame_clock.h"
#include "core/host_snapshot.h"
#include "core/snapshot_maker.h"

namespace vortiga {

struct FrameStream {
  std::int64_t rate = 0;
  FrameRate fps;
  std::int64_t origin = 0;  // the sample frame 0 shows
  SnapshotMaker maker;
  std::int64_t next = 0;  // the next frame by index to make or skip
};

// Throws std::invalid_argument for a rate outside kLowestRate ... kHighestRate.
FrameStream MakeFrameStream(std::int64_t rate, FrameRate fps, std::int64_t origin = 0);

// Samples arrive here. One channel feeds both sides, more than two give their
// first two; 16-bit samples count 32768 as full scale, as floats count 1.0.
void PushInterleaved(FrameStream& stream, std::span<const float> samples, int channels);
void PushInterleaved(FrameStream& stream, std::span<const std::int16_t> samples, int channels);
void PushPlanar(FrameStream& stream, std::span<const float> left, std::span<const float> right);

// A start, a seek or a jump: the next sample pushed has index `index`, the
// samples before it are silence, and the next frame by index is the first
// whose waveform starts there or later.
void RestartStream(FrameStream& stream, std::int64_t index);

// Whether a piece whose first sample has index `index` breaks off from the
// held samples. It continues them when it starts within 40 ms of their end
// (timestamps are rounded, and decoders drift a little); further off, the
// sound before it is over and the stream starts again at `index`.
bool BreaksOff(const FrameStream& stream, std::int64_t index);

// The sound is over: past the last sample pushed is silence, and no frame
// starts there.
void EndStream(FrameStream& stream);
bool Ended(const FrameStream& stream);

// One past the index of the newest sample held.
std::int64_t HeldEnd(const FrameStream& stream);

// The first sample of the newest frame the held samples can make: a live
// host never shows a frame later than this.
std::int64_t NewestFrameFirst(const FrameStream& stream);

// --- by index ---

std::int64_t FirstSampleOf(const FrameStream& stream, std::int64_t frame);

// The frame rate renegotiated: the next frame is the first at the new rate
// whose first sample is at or after that of the next frame at the old one.
void ChangeFrameRate(FrameStream& stream, FrameRate fps);

// Whether the next frame can be made now.
bool NextFrameReady(const FrameStream& stream);

// The sound has ended and every frame of it has been made or skipped.
bool NoFramesLeft(const FrameStream& stream);

// Makes the next frame's snapshot and moves on to the frame after it. Throws
// InternalError when it is not ready (NextFrameReady is false).
void MakeNextSnapshot(FrameStream& stream, HostSnapshot& out);

// Moves on without making the next frame (it is late, or nobody takes it).
void SkipNextFrame(FrameStream& stream);

// Frames before `frame` are skipped: the next frame by index is `frame`.
// Throws InternalError when `frame` lies before the next one.
void SkipToFrame(FrameStream& stream, std::int64_t frame);

// --- by sample ---

// Whether the frame whose waveform starts at `first` can be made now.
bool CanMakeAt(const FrameStream& stream, std::int64_t first);

// Fills `out` for the frame whose waveform starts at sample `first`, and
// lets go of the samples before its window. False, leaving `out` alone, when
// its samples have not arrived yet or were let go of by a later frame.
bool MakeSnapshotAt(FrameStream& stream, std::int64_t first, HostSnapshot& out);

// Lets go of the samples a frame starting at `first` would not need, without
// making one: a paused host that goes on taking sound stays bounded.
void LetGoBefore(FrameStream& stream, std::int64_t first);

}  // namespace vortiga
