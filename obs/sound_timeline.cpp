// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/sound_timeline.h"

#include <cstdlib>

#include "analysis/frame_clock.h"

namespace vortiga {

namespace {

constexpr std::int64_t kSecondNs = 1'000'000'000;

// Floor division, so times before the origin land on negative indices.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void Begin(SoundTimeline& timeline, std::int64_t originNs) {
  timeline.maker = MakeSnapshotMaker(timeline.rate);
  timeline.started = true;
  timeline.originNs = originNs;
  timeline.lastFirst = -1;
}

}  // namespace

SoundTimeline MakeSoundTimeline(std::int64_t rate) {
  SoundTimeline timeline;
  timeline.rate = rate;
  timeline.maker = MakeSnapshotMaker(rate);
  return timeline;
}

void Forget(SoundTimeline& timeline) {
  timeline.maker = MakeSnapshotMaker(timeline.rate);
  timeline.started = false;
  timeline.lastFirst = -1;
}

std::int64_t SampleAt(const SoundTimeline& timeline, std::int64_t ns) {
  // Split in whole seconds and the rest, so a day of nanoseconds times the
  // rate stays inside 64 bits.
  const std::int64_t offset = ns - timeline.originNs;
  const std::int64_t seconds = FloorDiv(offset, kSecondNs);
  const std::int64_t rest = offset - seconds * kSecondNs;
  return seconds * timeline.rate + rest * timeline.rate / kSecondNs;
}

std::int64_t TimeOfSample(const SoundTimeline& timeline, std::int64_t index) {
  const std::int64_t seconds = FloorDiv(index, timeline.rate);
  const std::int64_t rest = index - seconds * timeline.rate;
  return timeline.originNs + seconds * kSecondNs + (rest * kSecondNs + timeline.rate - 1) / timeline.rate;
}

void PushBuffer(SoundTimeline& timeline, std::int64_t timestampNs, std::span<const float> left,
                std::span<const float> right) {
  if (left.empty()) return;
  if (!timeline.started) {
    Begin(timeline, timestampNs);
  } else {
    const std::int64_t index = SampleAt(timeline, timestampNs);
    const std::int64_t end = HeldEnd(timeline.maker);
    if (index < end - timeline.rate / 25) {
      Begin(timeline, timestampNs);
    } else if (index > end + timeline.rate / 25) {
      RestartAt(timeline.maker, index);
    }
  }
  PushPlanar(timeline.maker, left, right);
}

std::optional<std::int64_t> NextFrame(SoundTimeline& timeline, std::int64_t wanted, HostSnapshot& out) {
  std::int64_t first = wanted;
  if (!CanMake(timeline.maker, first)) {
    first = HeldEnd(timeline.maker) - LookAheadSamples(timeline.rate);
    if (first > wanted) first = wanted;
  }
  if (first <= timeline.lastFirst || !CanMake(timeline.maker, first)) return std::nullopt;
  if (!MakeSnapshot(timeline.maker, first, SnapshotTimeMs(first < 0 ? 0 : first, timeline.rate), out)) {
    return std::nullopt;
  }
  timeline.lastFirst = first;
  return first;
}

HostSnapshot SilentSnapshot(std::int64_t rate) {
  SnapshotMaker maker = MakeSnapshotMaker(rate);
  EndOfSound(maker);
  HostSnapshot out{};
  MakeSnapshot(maker, 0, 0, out);
  return out;
}

}  // namespace vortiga
