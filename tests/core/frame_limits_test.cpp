// SPDX-License-Identifier: GPL-2.0-or-later
// The one size parser: the shape WIDTHxHEIGHT, and each host's smallest
// size up to every host's largest.
#include "core/frame_limits.h"

#include <gtest/gtest.h>

using namespace vortiga;

namespace {

// A refusal is of two kinds, wrong shape or out of range, and each row pins which. Five digits are
// still read as a number, so 99999x1 is out of range and 00640x00480 passes with its leading
// zeros, while the six digits of 123456x1 already break the shape.
TEST(FrameLimits, ParseSize) {
  const struct {
    const char* text;
    FrameSize smallest;
    bool parsed, outOfRange;
  } cases[] = {
      {"640x480", {2, 2}, true, false},    {"3840x2160", {2, 2}, true, false},
      {"2x2", {2, 2}, true, false},        {"1x1", {1, 1}, true, false},
      {"1x1", {2, 2}, false, true},        {"3841x10", {1, 1}, false, true},
      {"10x2161", {1, 1}, false, true},    {"99999x1", {1, 1}, false, true},
      {"0x0", {1, 1}, false, true},        {"00640x00480", {1, 1}, true, false},
      {"123456x1", {1, 1}, false, false},  {"x", {1, 1}, false, false},
      {"10x", {1, 1}, false, false},       {"-1x2", {1, 1}, false, false},
      {"1x2x3", {1, 1}, false, false},     {" 1x2", {1, 1}, false, false},
      {"640X480", {1, 1}, false, false},   {"", {1, 1}, false, false},
  };
  for (const auto& c : cases) {
    // Starts true, so a call that leaves the flag unwritten fails each row that expects false,
    // parsed sizes included.
    bool outOfRange = true;
    const auto size = ParseSize(c.text, c.smallest, &outOfRange);
    EXPECT_EQ(size.has_value(), c.parsed) << c.text;
    EXPECT_EQ(outOfRange, c.outOfRange) << c.text;
  }
  // The table only sees whether a size came back; unequal sides would show width and height
  // swapped.
  EXPECT_EQ(ParseSize("641x481", {1, 1})->width, 641);
  EXPECT_EQ(ParseSize("641x481", {1, 1})->height, 481);
}

// The lower bound is the caller's; the upper one stays the same.
TEST(FrameLimits, TheRangeIsSaidFromEachHostsSmallest) {
  EXPECT_EQ(SizeRangeText({2, 2}), "2x2 to 3840x2160");
  EXPECT_EQ(SizeRangeText({1, 1}), "1x1 to 3840x2160");
}

}  // namespace
