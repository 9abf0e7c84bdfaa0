// SPDX-License-Identifier: GPL-2.0-or-later
// bench: the snapshot every frame benchmark draws, natively, under Wine and
// in the browser: two channels of something like music, with the rings off
// (radius bytes 0) or at full reach and depth (all four bytes 255, so the
// groups share their radii).
#pragma once

#include <cmath>
#include <cstdint>

#include "module/audio_snapshot.h"

inline AudioSnapshot MusicLikeSnapshot(bool rings) {
  AudioSnapshot snapshot{};
  for (int k = 0; k < 256; ++k) {
    snapshot.waveform[0][k] = std::int16_t(16000 * std::sin(k * 0.07) + 5000 * std::sin(k * 0.9));
    snapshot.waveform[1][k] = std::int16_t(14000 * std::sin(k * 0.05 + 1) + 6000 * std::sin(k * 1.3));
  }
  const std::uint8_t level = rings ? 255 : 0;
  for (int index : {3, 12, 260, 267}) snapshot.spectrum[index] = level;
  return snapshot;
}
