// SPDX-License-Identifier: GPL-2.0-or-later
// module: the host's per-frame audio record, as far as the module reads it.
//
// The host's record may run past the spectrum bytes declared here; the module
// reads the two waveform channels and four spectrum bytes, and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

struct AudioSnapshot {
  std::uint8_t hostHeader[4];     // the host's own; never read
  std::int16_t waveform[2][256];  // little-endian, signed
  std::uint8_t spectrum[268];     // unsigned magnitudes; we read 3, 12, 260 and 267
};

// The smallest record the module may be handed: one byte past spectrum[267].
inline constexpr std::size_t kAudioSnapshotMinBytes = 1296;

static_assert(offsetof(AudioSnapshot, waveform) == 4);
static_assert(offsetof(AudioSnapshot, waveform[1]) == 516);
static_assert(offsetof(AudioSnapshot, spectrum) == 1028);
static_assert(sizeof(AudioSnapshot) == kAudioSnapshotMinBytes);
