// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/sound_timeline.h"

namespace vortiga {

namespace {

// Turns time stamps into sample numbers and back, and picks which frame can be made from the
// samples held. PushBuffer places incoming buffers on the timeline; NextFrame and LetGoOfOld read
// from it or trim it. Nothing here locks, so callers sharing a timeline between threads must hold
// their own lock.
constexpr std::int64_t kSecondNs = 1'000'000'000;

// Floor division, so times before the origin land on negative indices.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  // Division truncates toward zero: -1 / 48000 gives 0 with a remainder, so 1 is taken off to
  // reach -1.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void Begin(SoundTimeline& timeline, std::int64_t originNs) {
  timeline.stream = MakeFrameStream(timeline.rate, timeline.stream.fps);
  timeline.started = true;
  timeline.originNs = originNs;
  // Numbering restarts at 0, so an old lastFirst would hold back the new timeline's frames.
  timeline.lastFirst = -1;
}

}  // namespace

SoundTimeline MakeSoundTimeline(std::int64_t rate, FrameRate fps) {
  SoundTimeline timeline;
  timeline.rate = rate;
  timeline.stream = MakeFrameStream(rate, fps);
  return timeline;
}

void Forget(SoundTimeline& timeline) {
  timeline.stream = MakeFrameStream(timeline.rate, timeline.stream.fps);
  timeline.started = false;
  timeline.lastFirst = -1;
}

std::int64_t SampleAt(const SoundTimeline& timeline, std::int64_t ns) {
  // Split in whole seconds and the rest, so a day of nanoseconds times the
  // rate stays inside 64 bits.
  const std::int64_t offset = ns - timeline.originNs;
  const std::int64_t seconds = FloorDiv(offset, kSecondNs);
  const std::int64_t rest = offset - seconds * kSecondNs;
  // At 48000 Hz, 1.5 s gives 1 * 48000 + 500000000 * 48000 / 1000000000 = 72000.
  return seconds * timeline.rate + rest * timeline.rate / kSecondNs;
}

std::int64_t TimeOfSample(const SoundTimeline& timeline, std::int64_t index) {
  const std::int64_t seconds = FloorDiv(index, timeline.rate);
  const std::int64_t rest = index - seconds * timeline.rate;
  // Rounded up so SampleAt gives the same index back: at 48000 Hz sample 1 is at 20834 ns, while
  // 20833 would map to sample 0.
  return timeline.originNs + seconds * kSecondNs + (rest * kSecondNs + timeline.rate - 1) / timeline.rate;
}

void PushBuffer(SoundTimeline& timeline, std::int64_t timestampNs, std::span<const float> left,
                std::span<const float> right) {
  // An empty buffer must not set the origin.
  if (left.empty()) return;
  if (!timeline.started) {
    Begin(timeline, timestampNs);
  } else {
    const std::int64_t index = SampleAt(timeline, timestampNs);
    if (BreaksOff(timeline.stream, index)) {
      // A stamp before the held end means time went back, so the origin moves; one beyond it keeps
      // the origin and leaves a gap.
      if (index < HeldEnd(timeline.stream)) {
        Begin(timeline, timestampNs);
      } else {
        RestartStream(timeline.stream, index);
      }
    }
  }
  PushPlanar(timeline.stream, left, right);
}

std::optional<std::int64_t> NextFrame(SoundTimeline& timeline, std::int64_t wanted, HostSnapshot& out) {
  std::int64_t first = wanted;
  if (!CanMakeAt(timeline.stream, first)) {
    first = NewestFrameFirst(timeline.stream);
    if (first > wanted) first = wanted;
  }
  // lastFirst starts at -1, so a frame starting before the origin is refused as well as a repeated
  // one.
  if (first <= timeline.lastFirst || !MakeSnapshotAt(timeline.stream, first, out)) return std::nullopt;
  timeline.lastFirst = first;
  return first;
}

void LetGoOfOld(SoundTimeline& timeline) {
  if (timeline.started) LetGoBefore(timeline.stream, NewestFrameFirst(timeline.stream));
}

HostSnapshot SilentSnapshot(std::int64_t rate) {
  FrameStream stream = MakeFrameStream(rate, FrameRate{});
  EndStream(stream);
  HostSnapshot out{};
  MakeSnapshotAt(stream, 0, out);
  return out;
}

}  // namespace vortiga
