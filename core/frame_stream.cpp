// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/frame_stream.h"

#include <cstdlib>
#include <string>

#include "core/internal_error.h"

namespace vortiga {

// Pairs a SnapshotMaker, which takes the samples, with the index of the next frame. Requests by
// index are turned into a sample by FirstSampleOf and then answered by the same calls as requests
// by sample. A host pushes samples, takes frames while NextFrameReady holds and stops once
// NoFramesLeft does. RestartStream and ChangeFrameRate recompute next; making and skipping move it
// forward.
FrameStream MakeFrameStream(std::int64_t rate, FrameRate fps, std::int64_t origin) {
  FrameStream stream{rate, fps, origin, MakeSnapshotMaker(rate), 0};
  RestartStream(stream, origin);
  return stream;
}

void PushInterleaved(FrameStream& stream, std::span<const float> samples, int channels) {
  PushInterleaved(stream.maker, samples, channels);
}

void PushInterleaved(FrameStream& stream, std::span<const std::int16_t> samples, int channels) {
  PushInterleaved(stream.maker, samples, channels);
}

void PushPlanar(FrameStream& stream, std::span<const float> left, std::span<const float> right) {
  PushPlanar(stream.maker, left, right);
}

void RestartStream(FrameStream& stream, std::int64_t index) {
  RestartAt(stream.maker, index);
  // The frames whose first sample lies before `index` are the ones covering
  // origin ... index; before the origin there are none.
  stream.next = FramesCovering(index - stream.origin, stream.rate, stream.fps);
}

bool BreaksOff(const FrameStream& stream, std::int64_t index) {
  // The limit is 1920 samples at 48000 Hz, for a gap and an overlap alike; a distance of exactly
  // that still continues.
  return std::llabs(index - HeldEnd(stream)) > stream.rate / 25;
}

void EndStream(FrameStream& stream) { EndOfSound(stream.maker); }

bool Ended(const FrameStream& stream) { return stream.maker.ended; }

std::int64_t HeldEnd(const FrameStream& stream) { return HeldEnd(stream.maker); }

std::int64_t NewestFrameFirst(const FrameStream& stream) {
  return HeldEnd(stream.maker) - LookAheadSamples(stream.rate);
}

std::int64_t FirstSampleOf(const FrameStream& stream, std::int64_t frame) {
  return stream.origin + FrameFirstSample(frame, stream.rate, stream.fps);
}

void ChangeFrameRate(FrameStream& stream, FrameRate fps) {
  if (fps.num == stream.fps.num && fps.den == stream.fps.den) return;
  const std::int64_t first = FirstSampleOf(stream, stream.next);
  stream.fps = fps;
  // The index can fall as well as rise. At 48000 Hz, frame 3 at 60 fps starts at sample 2400; at
  // 30 fps the next is frame 2, which starts at 3200.
  stream.next = FramesCovering(first - stream.origin, stream.rate, fps);
}

bool NextFrameReady(const FrameStream& stream) {
  const std::int64_t first = FirstSampleOf(stream, stream.next);
  // Past the end of the sound there are no frames, though the silence there
  // could make them.
  return first < HeldEnd(stream) && CanMake(stream.maker, first);
}

bool NoFramesLeft(const FrameStream& stream) {
  // Until the sound has ended, more samples may still bring this frame within it.
  return Ended(stream) && FirstSampleOf(stream, stream.next) >= HeldEnd(stream);
}

void MakeNextSnapshot(FrameStream& stream, HostSnapshot& out) {
  // The readiness test also refuses frames in the silence after the end, which MakeSnapshotAt
  // alone could make. A throw leaves next where it was.
  if (!NextFrameReady(stream) || !MakeSnapshotAt(stream, FirstSampleOf(stream, stream.next), out)) {
    throw InternalError("frame " + std::to_string(stream.next) + " was asked for before its samples arrived");
  }
  ++stream.next;
}

void SkipNextFrame(FrameStream& stream) { ++stream.next; }

void SkipToFrame(FrameStream& stream, std::int64_t frame) {
  if (frame < stream.next) {
    throw InternalError("frame " + std::to_string(frame) + " was asked for after frame " +
                        std::to_string(stream.next - 1));
  }
  stream.next = frame;
}

bool CanMakeAt(const FrameStream& stream, std::int64_t first) { return CanMake(stream.maker, first); }

bool MakeSnapshotAt(FrameStream& stream, std::int64_t first, HostSnapshot& out) {
  // The time comes from the sample's index, not the frame number or origin, so both ways of asking
  // give the same bytes.
  return MakeSnapshot(stream.maker, first, SnapshotTimeMs(first, stream.rate), out);
}

void LetGoBefore(FrameStream& stream, std::int64_t first) {
  // A frame at `first` also looks HistorySamples back, so those samples have to stay.
  LetGoBefore(stream.maker, first - HistorySamples(stream.rate));
}

}  // namespace vortiga
