// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/host_error.h"

namespace vortiga {

namespace fs = std::filesystem;

// Loads whole files into memory and converts between 32-bit words and bytes, lowest byte first.
// The conversions use shifts, so the byte order is the same on any host. Reading refuses folders
// up front and reports open and read failures as HostError.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path, const std::string& what) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw HostError("cannot read " + what + " '" + path + "': is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw HostError("cannot read " + what + " '" + path + "': " + std::strerror(errno));
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw HostError("cannot read " + what + " '" + path + "': read error");
  return bytes;
}

std::vector<std::uint8_t> WordsToBytes(const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes(words.size() * 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // 0x11223344 becomes 44 33 22 11.
    for (std::size_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<std::uint8_t>(words[i] >> (8 * b));
  }
  return bytes;
}

std::vector<std::uint32_t> BytesToWords(const std::vector<std::uint8_t>& bytes) {
  // Division rounds down, so one to three trailing bytes are dropped: 10 bytes give 2 words.
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Each byte is widened to unsigned before shifting, since a promoted int could overflow at <<
    // 24.
    words[i] = std::uint32_t{bytes[i * 4]} | std::uint32_t{bytes[i * 4 + 1]} << 8 |
               std::uint32_t{bytes[i * 4 + 2]} << 16 | std::uint32_t{bytes[i * 4 + 3]} << 24;
  }
  return words;
}

}  // namespace vortiga
