// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/snapshot_stream.h"

#include <string>

#include "core/internal_error.h"
#include "host/audio/source_feed.h"

namespace vortiga {

SnapshotStream MakeSnapshotStream(SoundSource source, FrameRate fps, std::int64_t firstSample) {
  auto held = std::make_unique<SoundSource>(std::move(source));
  FrameStream frames = MakeFrameStream(held->rate, fps, firstSample);
  StartStreamAt(*held, frames, firstSample);
  SoundFeed feed = FeedOf(*held);
  return {std::move(held), std::move(frames), std::move(feed)};
}

void BuildSnapshot(SnapshotStream& stream, std::int64_t n, HostSnapshot& out) {
  SkipToFrame(stream.frames, n);
  const std::int64_t first = FirstSampleOf(stream.frames, n);
  FeedUntilMakeable(stream.feed, stream.frames, first);
  // A file may end before its header said; its last frames then see silence.
  if (!MakeSnapshotAt(stream.frames, first, out)) {
    throw InternalError("the render's frame " + std::to_string(n) + " could not be made");
  }
  SkipNextFrame(stream.frames);
}

}  // namespace vortiga
