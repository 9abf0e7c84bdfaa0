// SPDX-License-Identifier: GPL-2.0-or-later
// host: how numbers and names read in the tool's messages, the same
// everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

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

// `text` with its control characters escaped, so that a name (a file's, a
// module's) cannot split a line or send the terminal escape sequences:
// "\n", "\t", "\r", and "\xHH" for the other C0 controls, DEL and the C1
// controls (U+0080 to U+009F, in UTF-8). Everything else is kept as it is,
// UTF-8 included.
inline std::string Printable(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (byte >= 0x20 && byte != 0x7F && !c1) {
      shown += char(byte);
    } else if (byte == '\n') {
      shown += "\\n";
    } else if (byte == '\t') {
      shown += "\\t";
    } else if (byte == '\r') {
      shown += "\\r";
    } else {
      const unsigned value = c1 ? static_cast<unsigned char>(text[++i]) : byte;
      char escaped[8];
      if (c1) {
        std::snprintf(escaped, sizeof escaped, "\\u%04X", value);
      } else {
        std::snprintf(escaped, sizeof escaped, "\\x%02X", value);
      }
      shown += escaped;
    }
  }
  return shown;
}

}  // namespace vortiga
