// SPDX-License-Identifier: GPL-2.0-or-later
// host/io: whole-file reads, and the frame files' word layout. Every write
// goes through output_file.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vortiga {

// Throws HostError naming `what` and the file when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const std::string& what);

// Pixel words as little-endian bytes, the layout of the frame files.
std::vector<std::uint8_t> WordsToBytes(const std::vector<std::uint32_t>& words);
std::vector<std::uint32_t> BytesToWords(const std::vector<std::uint8_t>& bytes);

}  // namespace vortiga
