// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/frame_limits.h"

#include <charconv>

namespace vortiga {

// Checks, parses and prints frame sizes. ParseSize splits the text at its first x, has Side read
// each half and puts the result through SizeWithin, so written sizes meet the same limits as
// numeric ones.
bool SizeWithin(FrameSize size, FrameSize smallest) {
  return size.width >= smallest.width && size.height >= smallest.height && size.width <= kLargestSize.width &&
         size.height <= kLargestSize.height;
}

namespace {

// One to five digits and nothing else, as a size's side is written.
std::optional<std::int32_t> Side(std::string_view text) {
  // Five digits give at most 99999, so from_chars below cannot overflow.
  if (text.empty() || text.size() > 5) return std::nullopt;
  for (const char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  std::int32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::optional<FrameSize> ParseSize(std::string_view text, FrameSize smallest, bool* outOfRange) {
  if (outOfRange) *outOfRange = false;
  const std::size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  const auto width = Side(text.substr(0, x));
  // A second x stays in this half and fails the digit test, so 640x480x2 has the wrong shape.
  const auto height = Side(text.substr(x + 1));
  if (!width || !height) return std::nullopt;
  const FrameSize size{*width, *height};
  // 5000x1080 gets this far and sets the flag; malformed text has already returned with it false.
  if (!SizeWithin(size, smallest)) {
    if (outOfRange) *outOfRange = true;
    return std::nullopt;
  }
  return size;
}

std::string SizeText(FrameSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::string SizeRangeText(FrameSize smallest) { return SizeText(smallest) + " to " + SizeText(kLargestSize); }

}  // namespace vortiga
