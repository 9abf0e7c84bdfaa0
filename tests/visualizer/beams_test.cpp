// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "tests/support/frame_test_support.h"

namespace {

// Every sample at full scale puts the trace on row 1 of a 100-row frame, so
// each beam is steep and crosses row 2 in a column of its own.
int BeamsCrossingRow2(TestFrame& frame, std::uint32_t beamColor) {
  int beams = 0;
  for (int x = 0; x < frame.width; ++x) beams += frame.at(x, 2) == beamColor;
  return beams;
}

TEST(Beams, OneBeamPerTenthIndexInEachChannel) {
  struct Case {
    std::int32_t width;
    int perChannel;
  };
  const Case cases[] = {{1, 0},  {2, 1},  {3, 1},  {20, 1}, {21, 1},
                        {22, 2}, {41, 2}, {42, 3}, {64, 4}, {180, 9}};
  for (const Case& c : cases) {
    TestFrame frame(c.width, 100);
    TestSnapshot snapshot;
    snapshot.AllSamples(0, 32767).AllSamples(1, 32767);
    Draw(frame, snapshot);
    EXPECT_EQ(BeamsCrossingRow2(frame, kFirstBeamColor), c.perChannel) << "width " << c.width;
    EXPECT_EQ(BeamsCrossingRow2(frame, kSecondBeamColor), c.perChannel) << "width " << c.width;
  }
}

TEST(Beams, RunFromTheBottomCornersToEveryTenthTracePoint) {
  // Width 64: beams at indices 0, 10, 20, 30, ending in columns 0, 10, 20, 30 and 63, 53, 43, 33.
  TestFrame frame(64, 48);
  TestSnapshot snapshot;
  snapshot.AllSamples(0, 0).AllSamples(1, 0);
  Draw(frame, snapshot);
  const int row = 24;
  for (int i = 0; i < 32; ++i) {
    // Each beam meets row 24 only at its own end point, which gains the beam's bits;
    // the second channel's trace colour already holds all of its beam's bits.
    EXPECT_EQ(frame.at(i, row), i % 10 == 0 ? 0xFF7FFF00u : 0xFF77FF00u) << i;
    EXPECT_EQ(frame.at(63 - i, row), 0xFF00FFFEu) << 63 - i;
  }
  for (int y = row + 1; y < 48; ++y) {
    EXPECT_EQ(frame.at(0, y), kFirstBeamColor) << "index-0 beam runs up column 0, row " << y;
    EXPECT_EQ(frame.at(63, y), kSecondBeamColor) << "index-0 beam runs up column 63, row " << y;
  }
  // The beam to (30, 24) is shallow: one point per column, the corner first.
  for (int x = 0; x <= 30; ++x) {
    int onColumn = 0;
    for (int y = row; y < 48; ++y) onColumn += (frame.at(x, y) & kFirstBeamColor) == kFirstBeamColor;
    EXPECT_GE(onColumn, 1) << x;
  }
  for (int y = row + 1; y < 48; ++y) EXPECT_EQ(frame.at(31, y), 0u) << "no beam reaches past index 30";
}

TEST(Beams, ColoursAfterTracesAndBeams) {
  // Rows are spread so that beams pass over earlier trace points of their own channel.
  TestSnapshot snapshot;
  for (int k = 0; k < 256; ++k) {
    snapshot.Sample(0, k, std::int16_t(k % 2 ? 20000 : -20000))
        .Sample(1, k, std::int16_t(k % 3 ? 9000 : -30000));
  }
  constexpr std::uint32_t kBackground = 0x00000081;
  TestFrame frame(60, 40, -1, kBackground);
  Draw(frame, snapshot);
  int crossedFirst = 0, plainFirst = 0, beamOnly = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      const std::uint32_t w = frame.at(x, y);
      if (x < 30) {
        EXPECT_TRUE(w == kBackground || w == 0xFF77FF00u || w == 0xFF7FFF00u ||
                    w == (kBackground | kFirstBeamColor))
            << std::hex << w << " at " << std::dec << x << "," << y;
        crossedFirst += w == 0xFF7FFF00u;
        plainFirst += w == 0xFF77FF00u;
        beamOnly += w == (kBackground | kFirstBeamColor);
      } else {
        EXPECT_TRUE(w == kBackground || w == 0xFF00FFFEu || w == (kBackground | kSecondBeamColor))
            << std::hex << w << " at " << std::dec << x << "," << y;
      }
    }
  }
  EXPECT_GE(crossedFirst, 3) << "each beam end is a crossed trace point";
  EXPECT_GT(plainFirst, 0);
  EXPECT_GT(beamOnly, 0);
}

TEST(Beams, OneRowHighFramesRunEveryBeamAlongRowZero) {
  TestFrame frame(50, 1);
  Draw(frame, TestSnapshot{});
  for (int x = 0; x < 25; ++x) {
    // Beams end at columns 0, 10 and 20 and cover everything from the corner to 20.
    EXPECT_EQ(frame.at(x, 0), x <= 20 ? 0xFF7FFF00u : 0xFF77FF00u) << x;
    EXPECT_EQ(frame.at(49 - x, 0), 0xFF00FFFEu) << 49 - x;
  }
}

TEST(Beams, BottomRowTracePointsGetHorizontalBeams) {
  TestFrame frame(30, 10);
  TestSnapshot snapshot;
  snapshot.AllSamples(0, -32768).AllSamples(1, -32768);
  Draw(frame, snapshot);
  for (int x = 0; x < 15; ++x) EXPECT_EQ(frame.at(x, 9), x <= 10 ? 0xFF7FFF00u : 0xFF77FF00u) << x;
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 30; ++x) EXPECT_EQ(frame.at(x, y), 0u) << x << "," << y;
  }
}

}  // namespace
