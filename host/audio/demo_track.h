// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: the built-in demo track, about 20 seconds of stereo music-like sound
// synthesized from nothing, so the main job needs no file and no download.
//
// 120 beats a minute: a kick drum on every beat in both channels, a bass line
// on the left and open hi-hats on the right between the beats, a chord pad on
// the left, an arpeggio on the right, and two sweeps crossing each other,
// one rising on the left while one falls on the right.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vortiga {

inline constexpr std::int64_t kDemoRate = 48000;
inline constexpr std::int64_t kDemoFrames = 20 * kDemoRate;

// Samples [first, first + left.size()) of the track; each sample depends on its
// index alone, so any stretch can be made on its own.
void SynthesizeDemo(std::int64_t first, std::span<float> left, std::span<float> right);

// The whole track as the bytes of a 16-bit stereo WAV file.
std::vector<std::uint8_t> DemoWav();

}  // namespace vortiga
