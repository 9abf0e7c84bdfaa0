#include "host/io/snapshot_file.h"

#include <cstring>

#include "host/host_error.h"
#include "host/io/file_io.h"

namespace vortiga {

HeldSnapshot HoldSnapshot(const std::vector<std::uint8_t>& bytes) {
  HeldSnapshot held{std::vector<std::uint32_t>((bytes.size() + 3) / 4)};
  std::memcpy(held.words.data(), bytes.data(), bytes.size());
  return held;
}

HeldSnapshot LoadSnapshot(const std::string& path) {
  const std::vector<std::uint8_t> bytes = ReadWholeFile(path, "snapshot");
  if (bytes.size() < kAudioSnapshotMinBytes) {
    throw HostError("snapshot '" + path + "' holds " + std::to_string(bytes.size()) + " bytes; at least " +
                    std::to_string(kAudioSnapshotMinBytes) + " are needed");
  }
  return HoldSnapshot(bytes);
}

}  // namespace vortiga
