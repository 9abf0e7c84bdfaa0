/*
 * Ties video frames to audio samples: each frame number stands for a first sample, and snapshots
 * are made in frame order from the samples the maker holds. `next` is the shared cursor, set by a
 * restart, recomputed at a new frame rate and moved on by one for a frame made or skipped.
 * NextFrameReady has to hold before MakeNextSnapshot, which throws if the samples are not there.
 */
#include "gstreamer/visual_stream.h"

#include <cstdlib>
#include <stdexcept>

namespace vortiga {

VisualStream MakeVisualStream(std::int64_t rate, FrameRate fps) {
  return {rate, fps, MakeSnapshotMaker(rate), 0};
}

void RestartStream(VisualStream& stream, std::int64_t index) {
  RestartAt(stream.maker, index);
  // Frames whose first sample is below `index` number FramesCovering(index).
  stream.next = FramesCovering(index, stream.rate, stream.fps);
}

// At 48000 Hz the limit is 1920 samples either way: 1920 off still continues, 1921 breaks.
bool BreaksOff(const VisualStream& stream, std::int64_t index) {
  return std::llabs(index - HeldEnd(stream.maker)) > stream.rate / 25;
}

void ChangeFrameRate(VisualStream& stream, FrameRate fps) {
  if (fps.num == stream.fps.num && fps.den == stream.fps.den) return;
  // Taken at the old rate, before fps changes. At 48000 Hz, going from 60/1 to 30/1 with next = 3,
  // it is 2400; new frames 0 and 1 start below that, so next becomes 2, at sample 3200.
  const std::int64_t first = FirstSampleOf(stream, stream.next);
  stream.fps = fps;
  stream.next = FramesCovering(first, stream.rate, fps);
}

std::int64_t FirstSampleOf(const VisualStream& stream, std::int64_t frame) {
  return FrameFirstSample(frame, stream.rate, stream.fps);
}

bool NextFrameReady(const VisualStream& stream) {
  const std::int64_t first = FirstSampleOf(stream, stream.next);
  // Past the end of the sound there are no frames, though the silence there
  // could make them.
  return first < HeldEnd(stream.maker) && CanMake(stream.maker, first);
}

void MakeNextSnapshot(VisualStream& stream, HostSnapshot& out) {
  const std::int64_t first = FirstSampleOf(stream, stream.next);
  if (!MakeSnapshot(stream.maker, first, SnapshotTimeMs(first, stream.rate), out)) {
    throw std::logic_error("a frame was made before its samples arrived");
  }
  ++stream.next;
}

void SkipNextFrame(VisualStream& stream) { ++stream.next; }

}  // namespace vortiga
