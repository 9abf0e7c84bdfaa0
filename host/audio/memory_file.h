// SPDX-License-Identifier: GPL-2.0-or-later
// host/audio: bytes in memory as a file libsndfile reads or writes through
// its virtual I/O: the way in for bytes held in memory (the fuzzer's), and
// the way out for the demo track, which then goes to any kind of output.
#pragma once

#include <sndfile.h>

#include <cstdint>
#include <vector>

namespace vortiga {

struct MemoryFile {
  std::vector<std::uint8_t> bytes;
  sf_count_t offset = 0;
};

// For sf_open_virtual, with a MemoryFile as its user data. A seek past the
// end fails (libsndfile probes there while it guesses formats); a write
// past the end makes the file longer.
SF_VIRTUAL_IO& MemoryFileIo();

}  // namespace vortiga
