// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/snapshot_file.h"

#include <cstring>

#include "host/host_error.h"
#include "host/io/bounded_read.h"

namespace vortiga {

HeldSnapshot HoldSnapshot(const std::vector<std::uint8_t>& bytes) {
  HeldSnapshot held{std::vector<std::uint32_t>((bytes.size() + 3) / 4)};
  std::memcpy(held.words.data(), bytes.data(), bytes.size());
  return held;
}

HeldSnapshot LoadSnapshot(const std::string& path) {
  // The record the host makes; the module reads its first 1296 bytes, and
  // whatever follows in the file is never read.
  const std::vector<std::uint8_t> bytes = ReadAtMost(path, "snapshot", kSnapshotFileBytes).bytes;
  if (bytes.size() < kAudioSnapshotMinBytes) {
    throw HostError("snapshot '" + path + "' holds " + std::to_string(bytes.size()) + " bytes; at least " +
                    std::to_string(kAudioSnapshotMinBytes) + " are needed");
  }
  return HoldSnapshot(bytes);
}

}  // namespace vortiga
