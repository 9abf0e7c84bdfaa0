// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-frame helpers: draw a TestFrame with a TestSnapshot and read traces back.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/test_support.h"
#include "visualizer/draw_frame.h"
#include "visualizer/palette.h"

inline std::int32_t Draw(TestFrame& frame, const TestSnapshot& snapshot) {
  return DrawFrame(frame.pixels(), frame.width, frame.height, frame.pitch, snapshot.get());
}

// The row of the one trace pixel in column x (trace pixels are the only words
// with a top byte of 0xFF before the rings), or nothing.
inline std::optional<int> TraceRowInColumn(TestFrame& frame, int x) {
  std::optional<int> row;
  for (int y = 0; y < frame.height; ++y) {
    if ((frame.at(x, y) >> 24) == 0xFF) {
      EXPECT_FALSE(row.has_value()) << "two trace pixels in column " << x;
      row = y;
    }
  }
  return row;
}
