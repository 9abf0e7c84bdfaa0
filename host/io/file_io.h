// host: whole-file reads, and writes that never leave a half-written file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vortiga {

// Throws HostError naming `what` and the file when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const std::string& what);

// Writes to a temporary name in the same folder and renames it over `path`,
// so a failure leaves no output behind.
void WriteFileAtomically(const std::string& path, const std::uint8_t* data, std::size_t size);

// Pixel words as little-endian bytes, the layout of the frame files.
std::vector<std::uint8_t> WordsToBytes(const std::vector<std::uint32_t>& words);
std::vector<std::uint32_t> BytesToWords(const std::vector<std::uint8_t>& bytes);

}  // namespace vortiga
