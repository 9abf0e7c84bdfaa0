// SPDX-License-Identifier: GPL-2.0-or-later
// host: a file read no further than its reader needs. A snapshot or a frame
// has a size known before reading, so /dev/zero, a FIFO or a 50 GB file is
// read up to that size (and a byte past it, to tell "longer" from "exact")
// and never held whole; a regular file's size is looked up first, so one of
// the wrong size is refused before a byte is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vortiga {

struct BoundedBytes {
  std::vector<std::uint8_t> bytes;  // at most `most` of them
  bool more = false;                // the file holds more than that
};

// Throws HostError naming `what` and the file when it cannot be read.
BoundedBytes ReadAtMost(const std::string& path, const std::string& what, std::size_t most);

// The size of a regular file, or nothing for a pipe, a device and the like.
std::optional<std::uint64_t> RegularFileSize(const std::string& path);

}  // namespace vortiga
