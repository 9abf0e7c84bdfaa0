// SPDX-License-Identifier: GPL-2.0-or-later
// host: an audio snapshot held the way the player holds one: word-aligned,
// so the 16-bit samples sit where the module reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module/audio_snapshot.h"

namespace vortiga {

struct HeldSnapshot {
  std::vector<std::uint32_t> words;
  const AudioSnapshot* record() const { return reinterpret_cast<const AudioSnapshot*>(words.data()); }
};

// The most of a snapshot file that is read: the 1540 bytes of the host's record.
inline constexpr std::size_t kSnapshotFileBytes = 1540;

// Throws HostError naming the file when it is unreadable or shorter than
// 1296 bytes; reads no more than kSnapshotFileBytes of it.
HeldSnapshot LoadSnapshot(const std::string& path);

HeldSnapshot HoldSnapshot(const std::vector<std::uint8_t>& bytes);

}  // namespace vortiga
