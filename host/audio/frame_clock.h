// host/audio: which samples belong to which video frame. Frame n shows the time
// n / fps, so its first sample is n x rate / fps, rounded down, in exact
// integer arithmetic: no drift over a two-hour file.
#pragma once

#include <cstdint>

// A rate below 2^20 and n below 2^40 keep the product inside 64 bits.
constexpr std::int64_t FrameFirstSample(std::int64_t n, std::int64_t rate, std::int64_t fps) {
  return n * rate / fps;
}

// The frames whose first sample lies inside `samples` samples of audio; the
// frames past the end are not drawn.
constexpr std::int64_t FramesCovering(std::int64_t samples, std::int64_t rate, std::int64_t fps) {
  return samples <= 0 ? 0 : (samples * fps + rate - 1) / rate;
}

static_assert(FrameFirstSample(1, 44100, 60) == 735);
static_assert(FramesCovering(44100, 44100, 60) == 60);
static_assert(FramesCovering(44101, 44100, 60) == 61);
static_assert(FramesCovering(1, 2, 3) == 2);  // frames 0 and 1 both start at sample 0
