// SPDX-License-Identifier: GPL-2.0-or-later
// core: which samples belong to which video frame. Frame n shows the time
// n / fps, so its first sample is n x rate / fps, rounded down, in exact
// integer arithmetic: no drift over a two-hour file. Rates may be fractions
// (30000/1001, the NTSC rates), as GStreamer's caps and players give them.
#pragma once

#include <cstdint>

namespace vortiga {

struct FrameRate {
  std::int64_t num = 60;  // frames ...
  std::int64_t den = 1;   // ... per this many seconds
};

// n below 2^40, a rate below 2^20 and num and den below 2^20 keep every
// product inside 64 bits: n x den x rate / num is taken in two parts.
constexpr std::int64_t FrameFirstSample(std::int64_t n, std::int64_t rate, FrameRate fps) {
  const std::int64_t ticks = n * fps.den;
  return ticks / fps.num * rate + ticks % fps.num * rate / fps.num;
}

constexpr std::int64_t FrameFirstSample(std::int64_t n, std::int64_t rate, std::int64_t fps) {
  return FrameFirstSample(n, rate, FrameRate{fps, 1});
}

// The frames whose first sample lies inside `samples` samples of audio, that
// is ceil(samples x num / (den x rate)); the frames past the end are not drawn.
constexpr std::int64_t FramesCovering(std::int64_t samples, std::int64_t rate, FrameRate fps) {
  if (samples <= 0) return 0;
  const std::int64_t per = fps.den * rate;
  const std::int64_t whole = samples / per * fps.num;
  const std::int64_t part = samples % per * fps.num;
  return whole + (part + per - 1) / per;
}

constexpr std::int64_t FramesCovering(std::int64_t samples, std::int64_t rate, std::int64_t fps) {
  return FramesCovering(samples, rate, FrameRate{fps, 1});
}

// Bytes 0 to 3 of a snapshot: the time of its first sample in milliseconds.
constexpr std::uint32_t SnapshotTimeMs(std::int64_t first, std::int64_t rate) {
  return std::uint32_t(first * 1000 / rate);
}

static_assert(FrameFirstSample(1, 44100, 60) == 735);
static_assert(FrameFirstSample(7, 22050, 48) == 3215);
static_assert(FrameFirstSample(1, 48000, FrameRate{30000, 1001}) == 1601);  // 1601.6
static_assert(FrameFirstSample(30000, 48000, FrameRate{30000, 1001}) == 48048000);
static_assert(FramesCovering(44100, 44100, 60) == 60);
static_assert(FramesCovering(44101, 44100, 60) == 61);
static_assert(FramesCovering(1, 2, 3) == 2);  // frames 0 and 1 both start at sample 0
static_assert(FramesCovering(48048000, 48000, FrameRate{30000, 1001}) == 30000);
static_assert(FramesCovering(48048001, 48000, FrameRate{30000, 1001}) == 30001);

}  // namespace vortiga
