// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/sound_feed.h"

#include <algorithm>

namespace vortiga {

// Pulls sound from a reader into a frame stream, chunk by chunk. Both loops go through FeedChunk,
// where a short read ends the stream and so stops them. Each read overwrites the same two buffers.
SoundFeed MakeSoundFeed(StereoReader read) {
  return {std::move(read), std::vector<float>(kFeedChunkFrames), std::vector<float>(kFeedChunkFrames), 0};
}

std::int64_t FeedStart(std::int64_t first, std::int64_t rate) {
  return std::max<std::int64_t>(0, first - HistorySamples(rate));
}

std::size_t FeedChunk(SoundFeed& feed, FrameStream& stream, std::size_t frames) {
  // Cleared before the early return, so LastChunk is empty after the end instead of repeating the
  // old chunk.
  feed.got = 0;
  if (Ended(stream)) return 0;
  frames = std::min(frames, kFeedChunkFrames);
  feed.got = feed.read(std::span(feed.left).first(frames), std::span(feed.right).first(frames));
  const StereoChunk chunk = LastChunk(feed);
  PushPlanar(stream, chunk.left, chunk.right);
  if (feed.got < frames) EndStream(stream);
  return feed.got;
}

void FeedUntilMakeable(SoundFeed& feed, FrameStream& stream, std::int64_t first) {
  while (!Ended(stream) && !CanMakeAt(stream, first)) FeedChunk(feed, stream);
}

void FeedUntilHeld(SoundFeed& feed, FrameStream& stream, std::int64_t index) {
  while (!Ended(stream) && HeldEnd(stream) < index) {
    // Asking for no more than the shortfall keeps the stream from passing `index`: 5000 missing
    // frames are read as 4096, then 904.
    FeedChunk(feed, stream, std::size_t(std::min<std::int64_t>(index - HeldEnd(stream), kFeedChunkFrames)));
  }
}

StereoChunk LastChunk(const SoundFeed& feed) {
  return {std::span(feed.left).first(feed.got), std::span(feed.right).first(feed.got)};
}

}  // namespace vortiga
