// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/source_feed.h"

namespace vortiga {

// Joins a SoundSource to the core's feed: the feed holds it by reference, so reads continue from
// the position StartStreamAt leaves.
SoundFeed FeedOf(SoundSource& source) {
  return MakeSoundFeed([&source](std::span<float> left, std::span<float> right) {
    return ReadStereo(source, left, right);
  });
}

void StartStreamAt(SoundSource& source, FrameStream& stream, std::int64_t first) {
  SkipTo(source, FeedStart(first, source.rate));
  // Follows the skip, because the stream must begin at the position the source then has.
  RestartStream(stream, source.position);
}

}  // namespace vortiga
