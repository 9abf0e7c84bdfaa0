// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: a pipe, FIFO or terminal read to its end into an unnamed
// temporary file (in the system's temporary folder), so both decoders may seek in it and
// count it, and nothing of it is held in memory. The file goes when the
// last holder of the result does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vortiga {

// A pipe that never ends (`cat /dev/zero |`) stops here rather than filling the disk:
// twelve hours of 48 kHz 16-bit stereo are 8.3 GB.
inline constexpr unsigned long long kMostSpooledBytes = 16ull << 30;

struct SpooledInput {
  int fd = -1;
  std::string path;  // /proc/PID/fd/N: the same file, opened anew by a decoder
  std::uint64_t bytes = 0;
  SpooledInput() = default;
  SpooledInput(const SpooledInput&) = delete;
  SpooledInput& operator=(const SpooledInput&) = delete;
  ~SpooledInput();
};

// Reads `fd` (closing it when `owned`) to its end. Throws AudioError naming
// `name` when it cannot be read or the copy cannot be written, RunError when
// an interrupt arrives while it waits for a writer or for data.
std::shared_ptr<SpooledInput> SpoolInput(int fd, bool owned, const std::string& name);

}  // namespace vortiga
