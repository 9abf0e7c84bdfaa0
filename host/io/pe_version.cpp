// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/io/pe_version.h"

#include <algorithm>
#include <array>

#include "host/io/bounded_read.h"

namespace vortiga {

namespace {

// A version resource opens with three words (its length, its value's
// length, its type), then the key "VS_VERSION_INFO" in UTF-16 with its NUL,
// then padding to a 32-bit boundary, then the fixed file information.
constexpr char kKey[] = "VS_VERSION_INFO";
constexpr std::size_t kKeyOffset = 6, kFixedOffset = 40;
constexpr std::uint32_t kFixedSignature = 0xFEEF04BD;
// A module's version block sits in its resources, well inside this.
constexpr std::size_t kMostBytes = std::size_t{64} << 20;

std::uint32_t Dword(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16 |
         std::uint32_t(bytes[at + 3]) << 24;
}

}  // namespace

std::optional<std::string> FixedFileVersion(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 2 * sizeof kKey> key{};  // the key and its NUL, each a UTF-16 unit
  for (std::size_t i = 0; i < sizeof kKey; ++i) key[2 * i] = std::uint8_t(kKey[i]);
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), key.begin(), key.end())) != bytes.end(); ++at) {
    const auto found = std::size_t(at - bytes.begin());
    if (found < kKeyOffset) continue;
    const std::size_t fixed = found - kKeyOffset + kFixedOffset;
    if (fixed + 16 > bytes.size() || Dword(bytes, fixed) != kFixedSignature) continue;
    const std::uint32_t high = Dword(bytes, fixed + 8), low = Dword(bytes, fixed + 12);
    return std::to_string(high >> 16) + "." + std::to_string(high & 0xFFFF) + "." + std::to_string(low >> 16) +
           "." + std::to_string(low & 0xFFFF);
  }
  return std::nullopt;
}

std::optional<std::string> FileVersionOf(const std::string& path) {
  try {
    const BoundedBytes read = ReadAtMost(path, "module", kMostBytes);
    return FixedFileVersion(read.bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace vortiga
