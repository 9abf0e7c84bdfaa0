// SPDX-License-Identifier: GPL-2.0-or-later
// core: the record our host hands the module for one video frame, 1540
// bytes. The module reads the waveform and four spectrum bytes; the rest is
// ours: the frame's time, and the second channel's spectrum.
//
//   bytes    0 ...    3  time of the frame's first sample, milliseconds, little-endian
//   bytes    4 ... 1027  waveform, 2 channels x 256 signed 16-bit samples
//   bytes 1028 ... 1283  spectrum of channel 1, indices 0 ... 255
//   bytes 1284 ... 1539  spectrum of channel 2, indices 256 ... 511
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/audio_snapshot.h"

namespace vortiga {

inline constexpr std::size_t kWaveformSamples = 256;
inline constexpr std::size_t kSpectrumBands = 256;

struct HostSnapshot {
  std::uint8_t timeMs[4];
  std::int16_t waveform[2][kWaveformSamples];
  std::uint8_t spectrum[2][kSpectrumBands];
};

inline constexpr std::size_t kHostSnapshotBytes = 1540;
static_assert(sizeof(HostSnapshot) == kHostSnapshotBytes);
static_assert(offsetof(HostSnapshot, waveform) == offsetof(AudioSnapshot, waveform));
static_assert(offsetof(HostSnapshot, waveform[1]) == offsetof(AudioSnapshot, waveform[1]));
static_assert(offsetof(HostSnapshot, spectrum) == offsetof(AudioSnapshot, spectrum));
static_assert(offsetof(HostSnapshot, spectrum[1]) == offsetof(AudioSnapshot, spectrum) + 256);
static_assert(alignof(HostSnapshot) >= alignof(std::int16_t));

// The same bytes seen the way the module sees them.
inline const AudioSnapshot* ForModule(const HostSnapshot& snapshot) {
  return reinterpret_cast<const AudioSnapshot*>(&snapshot);
}

}  // namespace vortiga
