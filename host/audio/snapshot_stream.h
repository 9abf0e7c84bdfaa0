// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: the snapshots of a whole render, one per video frame, made
// from a sound file as it is streamed: the file is fed a chunk at a time
// (core/sound_feed.h) into the one frame stream (core/frame_stream.h), which
// makes every frame exactly as it makes the frames of a live stream.
//
// Frame n starts at sample firstSample + n x rate x den / num of the file.
// Frames must be asked for in increasing order; about one window is held in
// memory.
#pragma once

#include <cstdint>
#include <memory>

#include "core/frame_clock.h"
#include "core/frame_stream.h"
#include "core/host_snapshot.h"
#include "core/sound_feed.h"
#include "host/audio/sound_source.h"

namespace vortiga {

struct SnapshotStream {
  std::unique_ptr<SoundSource> source;  // where it stays while the stream moves: the feed reads it
  FrameStream frames;
  SoundFeed feed;
};

// Starts reading at FeedStart(firstSample): the first frame's window reaches
// back before --start, and that is sound of the file, not silence.
SnapshotStream MakeSnapshotStream(SoundSource source, FrameRate fps, std::int64_t firstSample);
inline SnapshotStream MakeSnapshotStream(SoundSource source, std::int64_t fps, std::int64_t firstSample) {
  return MakeSnapshotStream(std::move(source), FrameRate{fps, 1}, firstSample);
}

// Fills `out` for video frame n; n never decreases from one call to the
// next (a frame may be asked for twice).
// Throws AudioError when the source turns out damaged.
void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out);

}  // namespace vortiga
