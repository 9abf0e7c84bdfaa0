// SPDX-License-Identifier: GPL-2.0-or-later
#include "vlc/visual_feed.h"

#include <algorithm>
#include <cstdlib>

namespace vortiga {

namespace {

constexpr std::int64_t kMicroseconds = 1000000;

// A block stamped within this of the date the stamps before it give its
// first sample goes on dating from them: VLC rounds each stamp down to a
// whole microsecond, and dating from every block's own stamp would round
// twice. Farther off (a pause, a clock that drifts) the block's stamp counts.
constexpr std::int64_t kSameStretch = 1000;

void Stamp(VisualFeed& feed, std::int64_t pts) {
  if (pts <= 0) return;
  const std::int64_t index = HeldEnd(feed.stream);
  if (!feed.stamps.empty() && std::llabs(pts - DateOf(feed, index)) <= kSameStretch) return;
  feed.stamps.push_back({index, pts});
}

// The stamps before the one that dates the next frame are done with.
void ForgetStamps(VisualFeed& feed, std::int64_t first) {
  while (feed.stamps.size() > 1 && feed.stamps[1].index <= first) feed.stamps.pop_front();
}

}  // namespace

VisualFeed MakeVisualFeed(std::int64_t rate, FrameRate fps, FrameSize size, DrawFrameRoutine drawFrame,
                          Background background) {
  VisualFeed feed;
  feed.stream = MakeFrameStream(rate, fps);
  feed.pipeline = MakeFramePipeline(drawFrame, size, background, fps);
  return feed;
}

void FeedBlock(VisualFeed& feed, std::span<const float> samples, int channels, std::int64_t pts) {
  Stamp(feed, pts);
  PushInterleaved(feed.stream, samples, channels);
}

void FeedBlock(VisualFeed& feed, std::span<const std::int16_t> samples, int channels, std::int64_t pts) {
  Stamp(feed, pts);
  PushInterleaved(feed.stream, samples, channels);
}

std::int64_t DateOf(const VisualFeed& feed, std::int64_t index) {
  if (feed.stamps.empty()) return 0;
  // The newest stamp at or before the sample; a sample before every stamp
  // counts back from the first.
  auto after = std::upper_bound(feed.stamps.begin(), feed.stamps.end(), index,
                                [](std::int64_t i, const BlockStamp& stamp) { return i < stamp.index; });
  const BlockStamp& stamp = after == feed.stamps.begin() ? feed.stamps.front() : *(after - 1);
  // Rounded down, whatever the sign, as VLC's own dates are.
  const std::int64_t scaled = (index - stamp.index) * kMicroseconds;
  const std::int64_t rate = feed.stream.rate;
  return stamp.pts + scaled / rate - (scaled % rate < 0 ? 1 : 0);
}

std::optional<FramePlace> DrawReadyFrame(VisualFeed& feed, std::int64_t now) {
  while (NextFrameReady(feed.stream)) {
    const std::int64_t first = FirstSampleOf(feed.stream, feed.stream.next);
    ForgetStamps(feed, first);
    const FramePlace place{feed.run, feed.stream.next, first, DateOf(feed, first)};
    if (place.date < now) {
      ++feed.late;
      SkipNextFrame(feed.stream);
      continue;
    }
    HostSnapshot snapshot;
    MakeNextSnapshot(feed.stream, snapshot);
    if (feed.pipeline.drawFrame != nullptr) DrawNextFrame(feed.pipeline, snapshot);
    return place;
  }
  return std::nullopt;
}

void RestartRun(VisualFeed& feed) {
  RestartStream(feed.stream, 0);
  ++feed.run;
  feed.stamps.clear();
  ResizeFrames(feed.pipeline, feed.pipeline.size);
}

void EndOfRun(VisualFeed& feed) { EndStream(feed.stream); }

}  // namespace vortiga
