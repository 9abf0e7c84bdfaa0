// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/snapshot_stream.h"

#include <algorithm>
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
  const std::int64_t first = FirstSampleOf(stream.frames, n);
  FeedUntilMakeable(stream.feed, stream.frames, first);
  // A file may end before its header said; its last frames then see
  // silence. A frame asked for again is made again; one before it is not.
  if (!MakeSnapshotAt(stream.frames, first, out)) {
    throw InternalError("the render's frame " + std::to_string(n) + " was asked for after a later one");
  }
  stream.frames.next = std::max(stream.frames.next, n + 1);
}

}  // namespace vortiga
