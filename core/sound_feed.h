// SPDX-License-Identifier: GPL-2.0-or-later
// core: the one way decoded sound goes into a frame stream, for every host
// that reads its sound rather than being handed it (the render, the live
// player): a chunk at a time, each pushed into the stream as it comes, and a
// short read ends the sound. A host that starts part-way into a file starts
// reading at FeedStart, so the first frame's window holds the file's own
// sound, not silence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "core/frame_stream.h"

namespace vortiga {

// The most sample frames read at once.
inline constexpr std::size_t kFeedChunkFrames = 4096;

// Reads up to left.size() sample frames, the two channels apart; fewer only
// at the end of the sound.
using StereoReader = std::function<std::size_t(std::span<float> left, std::span<float> right)>;

struct SoundFeed {
  StereoReader read;
  std::vector<float> left, right;  // the last chunk, on its way into the stream
  std::size_t got = 0;             // how much of it was read
};

SoundFeed MakeSoundFeed(StereoReader read);

// Where to start reading for a stream whose first frame shows sample
// `first`: the window's history before it, never before the sound's start.
std::int64_t FeedStart(std::int64_t first, std::int64_t rate);

// Reads one chunk of at most `frames` (and kFeedChunkFrames) into the
// stream, ending the stream on a short read; returns how much was read, which
// LastChunk shows until the next read. Reads nothing once the stream ended.
std::size_t FeedChunk(SoundFeed& feed, FrameStream& stream, std::size_t frames = kFeedChunkFrames);

// Reads until the frame whose waveform starts at `first` can be made, or the
// sound is over.
void FeedUntilMakeable(SoundFeed& feed, FrameStream& stream, std::int64_t first);

// Reads until the stream holds the samples before `index`, or the sound is
// over, without reading past it.
void FeedUntilHeld(SoundFeed& feed, FrameStream& stream, std::int64_t index);

struct StereoChunk {
  std::span<const float> left, right;
};
StereoChunk LastChunk(const SoundFeed& feed);

}  // namespace vortiga
