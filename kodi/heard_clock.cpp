// SPDX-License-Identifier: GPL-2.0-or-later
#include "kodi/heard_clock.h"

#include <algorithm>

#include "core/snapshot_maker.h"

namespace vortiga {

// BufferArrived records the newest buffer's index and time, and FrameFirstAt projects that pair to
// the present, smooths it and steps back by `behind`. Nothing here locks, so callers on different
// threads must keep the calls apart.
HeardClock MakeHeardClock(std::int64_t rate) {
  HeardClock clock;
  clock.rate = rate;
  clock.behind = LookAheadSamples(rate) + SamplesIn(kLateUs, rate);
  return clock;
}

void BufferArrived(HeardClock& clock, std::int64_t first, std::int64_t nowNs) {
  clock.first = first;
  clock.arrivedNs = nowNs;
}

std::optional<std::int64_t> FrameFirstAt(HeardClock& clock, std::int64_t nowNs, std::int64_t newest) {
  if (!clock.first) return std::nullopt;
  const std::int64_t since = std::max<std::int64_t>(0, nowNs - clock.arrivedNs);
  const bool moving = since < kStallNs;
  // SamplesIn takes microseconds: 20 ms after a buffer at sample 4800, at 48 kHz, the reading is
  // 5760.
  const std::int64_t reading = *clock.first + SamplesIn(since / 1000, clock.rate);
  const std::int64_t heard = SmoothHeard(clock.smoother, reading, nowNs, moving, clock.rate);
  const std::int64_t first = std::max<std::int64_t>(0, std::min(heard - clock.behind, newest));
  return NotBefore(clock.monotonic, first);
}

}  // namespace vortiga
