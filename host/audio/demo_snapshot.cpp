// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/audio/demo_snapshot.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "module/audio_snapshot.h"

namespace vortiga {

// The record's samples are little-endian, as they are in memory here.
static_assert(std::endian::native == std::endian::little);

std::vector<std::uint8_t> DemoSnapshot() {
  AudioSnapshot record{};
  constexpr double kTau = 2 * std::numbers::pi;
  auto sample = [](double value) { return static_cast<std::int16_t>(std::lround(value)); };
  for (int k = 0; k < 256; ++k) {
    const double t = k / 256.0;
    record.waveform[0][k] = sample(15000 * std::sin(kTau * 2 * t) + 4000 * std::sin(kTau * 7 * t + 0.5));
    record.waveform[1][k] = sample(12000 * std::sin(kTau * 3 * t + 1.0) + 3000 * std::sin(kTau * 9 * t));
  }
  // A spectrum that falls off with frequency, as most music does.
  for (std::size_t i = 0; i < std::size(record.spectrum); ++i) {
    record.spectrum[i] = static_cast<std::uint8_t>(std::lround(230.0 / (1.0 + double(i) / 40.0)));
  }
  record.spectrum[3] = 200;    // ring group A: outer radius 200/255 of the reach
  record.spectrum[12] = 100;   // ... 11 rings deep
  record.spectrum[260] = 120;  // ring group B: outer radius 120/255 of the reach
  record.spectrum[267] = 230;  // ... 27 rings deep
  std::vector<std::uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

}  // namespace vortiga
