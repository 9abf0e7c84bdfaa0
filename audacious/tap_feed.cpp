// SPDX-License-Identifier: GPL-2.0-or-later
#include "audacious/tap_feed.h"

#include <algorithm>
#include <stdexcept>


namespace vortiga {

namespace {

// Everything counted from a restart starts again.
void Restart(TapFeed& feed) {
  feed.passed = 0;
  feed.start.reset();
  feed.waiting.clear();
  feed.waitingFrom = 0;
  feed.reportPassed.reset();
  feed.reportDelayMs = 0;
  feed.lastFirst.reset();
  feed.ended = false;
}

// The start became known: the samples held back go to the analysis core at
// their places in the file.
void Place(TapFeed& feed, std::int64_t start) {
  feed.start = start;
  RestartStream(feed.stream, start + feed.waitingFrom);
  PushInterleaved(feed.stream, std::span<const float>(feed.waiting), feed.channels);
  feed.waiting.clear();
  feed.waiting.shrink_to_fit();
  if (feed.ended) EndStream(feed.stream);
}

}  // namespace

void TapStarted(TapFeed& feed, int channels, std::int64_t rate) {
  if (channels < 1) throw std::invalid_argument("a stream without channels");
  feed.stream = MakeFrameStream(rate, FrameRate{});  // asked by sample: the frame rate plays no part
  feed.rate = rate;
  feed.channels = channels;
  Restart(feed);
}

void TapFlushed(TapFeed& feed) {
  if (feed.rate) Restart(feed);
}

void TapSamples(TapFeed& feed, std::span<const float> samples) {
  if (!feed.rate || feed.ended) return;
  const auto frames = std::int64_t(samples.size()) / feed.channels;
  feed.passed += frames;
  if (feed.start) {
    PushInterleaved(feed.stream, samples, feed.channels);
    // Nobody may be drawing (no widget docked): hold a bounded stretch.
    LetGoBefore(feed.stream, HeldEnd(feed.stream) - kMostWaitingSeconds * feed.rate);
    return;
  }
  feed.waiting.insert(feed.waiting.end(), samples.begin(), samples.begin() + frames * feed.channels);
  const std::int64_t most = kMostWaitingSeconds * feed.rate;
  const auto held = std::int64_t(feed.waiting.size()) / feed.channels;
  if (held > most) {
    const std::int64_t drop = held - most / 2;
    feed.waiting.erase(feed.waiting.begin(), feed.waiting.begin() + drop * feed.channels);
    feed.waitingFrom += drop;
  }
}

void TapFinished(TapFeed& feed) {
  if (!feed.rate || feed.ended) return;
  feed.ended = true;
  if (feed.start) EndStream(feed.stream);
}

void TapDelay(TapFeed& feed, std::int64_t delayMs) {
  if (!feed.rate) return;
  feed.reportPassed = feed.passed;
  feed.reportDelayMs = std::max<std::int64_t>(delayMs, 0);
}

std::optional<std::int64_t> HeardFirst(TapFeed& feed, std::int64_t timeMs) {
  if (!feed.rate || !feed.reportPassed) return std::nullopt;
  const std::int64_t passedMs = *feed.reportPassed * 1000 / feed.rate;
  if (!feed.start) {
    // Audacious counts the time heard in whole milliseconds of what it
    // handed on; with the clamp idle its time less ours is where we began.
    if (passedMs < feed.reportDelayMs) return std::nullopt;
    const std::int64_t startMs = std::max<std::int64_t>(timeMs - (passedMs - feed.reportDelayMs), 0);
    Place(feed, startMs * feed.rate / 1000);
  }
  std::int64_t first = *feed.start + *feed.reportPassed - feed.reportDelayMs * feed.rate / 1000;
  if (first < *feed.start) return std::nullopt;  // the song before is still playing out
  // No later than the held samples can make; at the end, the frame of the last sample.
  first = feed.ended ? std::min(first, HeldEnd(feed.stream) - 1) : std::min(first, NewestFrameFirst(feed.stream));
  if (feed.lastFirst && first <= *feed.lastFirst) return std::nullopt;
  feed.lastFirst = first;
  return first;
}

bool MakeHeardSnapshot(TapFeed& feed, std::int64_t first, HostSnapshot& out) {
  if (!feed.rate || !feed.start) return false;
  return MakeSnapshotAt(feed.stream, first, out);
}

}  // namespace vortiga
