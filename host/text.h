// SPDX-License-Identifier: GPL-2.0-or-later
// host: how numbers read in the tool's messages, the same everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vortiga {

// "1.20 s": a time or a length of sound, to the hundredth.
inline std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", seconds);
  return text;
}

// "0x0000ABCD": a word, or a field of `digits` hexadecimal digits.
inline std::string Hex(std::uint64_t value, int digits = 8) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

}  // namespace vortiga
