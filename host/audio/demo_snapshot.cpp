#include "host/audio/demo_snapshot.h"

#include <cmath>

#include "module/audio_snapshot.h"

namespace vortiga {

std::vector<std::uint8_t> DemoSnapshot() {
  std::vector<std::uint8_t> bytes(kAudioSnapshotMinBytes, 0);
  const double tau = 6.283185307179586;
  auto putSample = [&](std::size_t offset, double value) {
    const auto sample = static_cast<std::int16_t>(std::lround(value));
    bytes[offset] = static_cast<std::uint8_t>(sample & 0xFF);
    bytes[offset + 1] = static_cast<std::uint8_t>((sample >> 8) & 0xFF);
  };
  for (int k = 0; k < 256; ++k) {
    const double t = k / 256.0;
    putSample(4 + 2 * std::size_t(k), 15000 * std::sin(tau * 2 * t) + 4000 * std::sin(tau * 7 * t + 0.5));
    putSample(516 + 2 * std::size_t(k), 12000 * std::sin(tau * 3 * t + 1.0) + 3000 * std::sin(tau * 9 * t));
  }
  // A spectrum that falls off with frequency, as most music does.
  for (std::size_t i = 0; i < 268; ++i) {
    bytes[1028 + i] = static_cast<std::uint8_t>(std::lround(230.0 / (1.0 + double(i) / 40.0)));
  }
  bytes[1028 + 3] = 200;    // ring group A: outer radius 200/255 of the reach
  bytes[1028 + 12] = 100;   // ... 11 rings deep
  bytes[1028 + 260] = 120;  // ring group B: outer radius 120/255 of the reach
  bytes[1028 + 267] = 230;  // ... 27 rings deep
  return bytes;
}

}  // namespace vortiga
