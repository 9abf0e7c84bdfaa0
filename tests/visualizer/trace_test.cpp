// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <climits>
#include <random>

#include "tests/support/frame_test_support.h"

namespace {

// Draws small frames from hand-set samples and checks where the trace pixels land and which words
// stay untouched. Most tests fill a TestSnapshot, draw it into a TestFrame and read back one row
// per column with TraceRowInColumn; the others compare the words themselves. Between them they pin
// down the sample chosen for a column, the rounding of its row, the split between the channels,
// and the independence of one draw from the next.
TEST(DrawFrame, WorkedFourByFourExample) {
  TestFrame frame(4, 4);
  EXPECT_EQ(Draw(frame, TestSnapshot{}), 1);
  // Zero samples put both traces on row 2. Each corner of row 3 holds only a beam: 0xFF77FF00 |
  // 0x7F7F7F00 gives 0xFF7FFF00 at (0, 2), while 0xFF00FFFE already contains every bit of
  // 0x7F007F7E, so (3, 2) looks like plain trace.
  const std::uint32_t expected[4][4] = {
      {0, 0, 0, 0},
      {0, 0, 0, 0},
      // (0, 2) was stored by the trace, then ORed by its own beam.
      {0xFF7FFF00, 0xFF77FF00, 0xFF00FFFE, 0xFF00FFFE},
      {0x7F7F7F00, 0, 0, 0x7F007F7E},
  };
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.at(x, y), expected[y][x]) << x << "," << y;
  }
  EXPECT_TRUE(frame.GuardsIntact());
}

TEST(DrawFrame, SizesWithNothingToDrawLeaveTheBufferAlone) {
  struct Case {
    std::int32_t width, height, pitch;
  };
  // Width 1 belongs here because each channel gets width / 2 columns, which is 0.
  const Case cases[] = {{0, 4, 4},         {1, 4, 4},          {-1, 4, 4},        {INT32_MIN, 4, 4},
                        {4, 0, 4},         {4, -1, 4},         {4, INT32_MIN, 4}, {8, 0, 0},
                        {INT32_MAX, 0, 0}, {INT32_MAX, -7, 0}, {-5, -5, 0}};
  std::mt19937 random(7);
  for (const Case& c : cases) {
    TestFrame frame(c.width, c.height, c.pitch);
    // Random words make a stray write show whatever value it stores, even 0.
    for (auto& w : frame.words) w = random();
    const auto before = frame.words;
    TestSnapshot snapshot;
    // Loud samples and full ring bytes ensure that the size alone is what suppresses drawing.
    snapshot.AllSamples(0, 1234).AllSamples(1, -20000).RingsA(255, 255).RingsB(255, 255);
    EXPECT_EQ(Draw(frame, snapshot), 1);
    EXPECT_EQ(frame.words, before) << c.width << " x " << c.height;
  }
}

TEST(DrawFrame, SampleIndexSpreadsTheLoopOverAll256Samples) {
  // Height 512 makes row = 256 - s / 128, so sample k = -128 k lands on row 256 + k.
  struct Case {
    std::int32_t width;
    std::vector<int> expectedPrefix;
    int expectedLast;
  };
  // Column i reads sample i * 256 / count, rounded down, with count = width / 2. Width 20 gives
  // count 10, so i = 1 reads 25 (25.6) and the last, i = 9, reads 230 (230.4). Above 512 columns
  // samples repeat: width 640 starts 0, 0, 1.
  const Case cases[] = {
      {20, {0, 25, 51, 76, 102, 128, 153, 179, 204, 230}, 230},
      {21, {0, 25, 51, 76, 102, 128, 153, 179, 204, 230}, 230},
      {512, {0, 1, 2, 3, 4, 5, 6, 7}, 255},
      {513, {0, 1, 2, 3, 4, 5, 6, 7}, 255},
      {640, {0, 0, 1, 2, 3, 4}, 255},
      {2, {0}, 0},
  };
  for (const Case& c : cases) {
    TestSnapshot snapshot;
    for (int k = 0; k < 256; ++k)
      snapshot.Sample(0, k, std::int16_t(-128 * k)).Sample(1, k, std::int16_t(-128 * k));
    TestFrame frame(c.width, 512);
    Draw(frame, snapshot);
    const int count = c.width / 2;
    std::vector<int> first, second;
    for (int i = 0; i < count; ++i) {
      const auto left = TraceRowInColumn(frame, i);
      const auto right = TraceRowInColumn(frame, c.width - 1 - i);
      // A column without a trace pixel must stop the test here, before the results are
      // dereferenced.
      ASSERT_TRUE(left && right) << "width " << c.width << " index " << i;
      first.push_back(*left - 256);
      second.push_back(*right - 256);
    }
    EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + long(c.expectedPrefix.size())),
              c.expectedPrefix)
        << "width " << c.width;
    EXPECT_EQ(first.back(), c.expectedLast) << "width " << c.width;
    // Column x of the first channel and column width - 1 - x of the second read the same sample index.
    EXPECT_EQ(first, second) << "width " << c.width;
    // Sample indices may repeat but must not step backwards.
    for (std::size_t i = 1; i < first.size(); ++i) EXPECT_LE(first[i - 1], first[i]);
  }
}

TEST(DrawFrame, RowTruncatesTowardZeroAndClampsToTheFrame) {
  struct Case {
    std::int32_t height;
    std::int16_t sample;
    int row;
  };
  // The row is height / 2 - sample * height / 65536, both divisions truncating, held to the last
  // row. Height 7 with sample 10000 gives 3 - 1 = 2; height 480 with -32768 gives 240 + 240 = 480,
  // clamped to 479.
  const Case cases[] = {
      {480, -200, 241},  // -96000 / 65536 truncates to -1; flooring would give 242
      {480, -1, 240},
      {480, 1, 240},
      {480, 0, 240},
      {480, 32767, 1},
      {480, -32768, 479},
      {1, 32767, 0},
      {1, -32768, 0},
      {2, 32767, 1},
      {2, -32768, 1},
      {3, 32767, 0},
      {3, -32768, 2},
      {4, 32767, 1},
      {4, -32768, 3},
      {65536, 32767, 1},
      {65536, -32768, 65535},
      {65535, 32767, 1},
      {7, 10000, 2},
      {7, -10000, 4},
      // Past 65536 rows the 32-bit product would overflow; the row stays exact.
      {100000, 32767, 2},
      {100000, -32768, 99999},
      {100000, -16384, 75000},
  };
  for (const Case& c : cases) {
    // Width 2 leaves one column per channel, and that column reads sample 0, so no other sample
    // needs setting.
    TestFrame frame(2, c.height);
    TestSnapshot snapshot;
    snapshot.Sample(0, 0, c.sample).Sample(1, 0, c.sample);
    Draw(frame, snapshot);
    EXPECT_EQ(TraceRowInColumn(frame, 0), c.row) << "height " << c.height << " sample " << c.sample;
    EXPECT_EQ(TraceRowInColumn(frame, 1), c.row) << "height " << c.height << " sample " << c.sample;
  }
}

TEST(DrawFrame, ChannelsRunInwardFromOppositeEdges) {
  // Odd width: the middle column belongs to neither channel.
  TestSnapshot snapshot;
  // At height 40 these samples move the trace 16384 * 40 / 65536 = 10 rows from the middle row 20:
  // up to 10 for the first channel, down to 30 for the second.
  snapshot.AllSamples(0, 16384).AllSamples(1, -16384);
  TestFrame frame(9, 40);
  Draw(frame, snapshot);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(TraceRowInColumn(frame, x), 10) << x;
    EXPECT_EQ(TraceRowInColumn(frame, 8 - x), 30) << 8 - x;
  }
  // Beams end at their own channel's trace pixels, so they do not enter this column either.
  for (int y = 0; y < 40; ++y) EXPECT_EQ(frame.at(4, y), 0u) << "middle column, row " << y;

  // Even width: one trace pixel in every column.
  TestFrame even(10, 40);
  Draw(even, snapshot);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(TraceRowInColumn(even, x), x < 5 ? 10 : 30) << x;
}

TEST(DrawFrame, PaddingBeyondTheWidthIsNeverTouched) {
  struct Case {
    std::int32_t width, height, pitch;
  };
  // In the 40 x 60 case a full ring has radius 20 around column 20, so its rightmost point falls
  // on column 40, the first padding word.
  const Case cases[] = {{7, 5, 10}, {2, 3, 9}, {40, 60, 44}, {33, 20, 64}};
  for (const Case& c : cases) {
    TestFrame frame(c.width, c.height, c.pitch, 0x01020304);
    TestSnapshot snapshot;
    // The extreme samples push the traces to the bottom and top rows, and the full radius bytes
    // make the rings as large as the frame allows.
    snapshot.AllSamples(0, -32768).AllSamples(1, 32767).RingsA(255, 255).RingsB(255, 40);
    Draw(frame, snapshot);
    for (int y = 0; y < c.height; ++y) {
      for (int x = c.width; x < c.pitch; ++x) EXPECT_EQ(frame.at(x, y), 0x01020304u) << x << "," << y;
    }
    EXPECT_TRUE(frame.GuardsIntact());
  }
}

TEST(DrawFrame, DrawsOverWhatTheBufferHoldsWithoutKeepingState) {
  TestSnapshot snapshot;
  for (int k = 0; k < 256; ++k)
    snapshot.Sample(0, k, std::int16_t(k * 97)).Sample(1, k, std::int16_t(-k * 61));
  snapshot.RingsA(200, 100).RingsB(90, 255);
  // The patterned frame differs in pitch and background and is drawn between the two equal ones,
  // so anything carried over from it would make them differ.
  TestFrame first(64, 48), again(64, 48), patterned(64, 48, 70, 0x00ABCDEF);
  Draw(first, snapshot);
  Draw(patterned, snapshot);
  Draw(again, snapshot);
  EXPECT_EQ(first.words, again.words) << "a frame depends only on its arguments and the buffer";
  // Pixels no layer touched keep the background. (A touched pixel can also end
  // as 0: a crossed first-channel trace pixel XORed by a group A ring.)
  int untouched = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Only words that are 0 on the zero background can be untouched; nonzero ones were certainly
      // drawn on.
      if (first.at(x, y) != 0) continue;
      EXPECT_TRUE(patterned.at(x, y) == 0x00ABCDEFu || patterned.at(x, y) == 0u) << x << "," << y;
      untouched += patterned.at(x, y) == 0x00ABCDEFu;
    }
  }
  // Without this the loop could pass while finding no surviving background at all.
  EXPECT_GT(untouched, 0);
}

}  // namespace
