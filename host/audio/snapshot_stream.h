// host/audio: the snapshots of a whole render, one per video frame, made
// from a sound file as it is streamed: the file is decoded a chunk at a time
// into the analysis core (analysis/snapshot_maker.h), which makes every
// frame exactly as it makes the frames of a live stream.
//
// Frame n starts at sample first + n x rate x den / num of the file. Frames must be
// asked for in increasing order; about one window is held in memory.
#pragma once

#include <cstdint>

#include "analysis/frame_clock.h"
#include "analysis/host_snapshot.h"
#include "analysis/snapshot_maker.h"
#include "host/audio/sound_source.h"

namespace vortiga {

struct SnapshotStream {
  SoundSource source;
  FrameRate fps;
  std::int64_t firstSample = 0;  // the sample at the video's time 0
  SnapshotMaker maker;
  std::vector<float> left, right;  // one chunk on its way from the file to the maker
};

SnapshotStream MakeSnapshotStream(SoundSource source, FrameRate fps, std::int64_t firstSample);
inline SnapshotStream MakeSnapshotStream(SoundSource source, std::int64_t fps, std::int64_t firstSample) {
  return MakeSnapshotStream(std::move(source), FrameRate{fps, 1}, firstSample);
}

// Fills `out` for video frame n; n never decreases from one call to the next.
// Throws AudioError when the source turns out damaged.
void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out);

}  // namespace vortiga
