// SPDX-License-Identifier: GPL-2.0-or-later
// Frames wider than 16,777,216 pixels, where i * 256 leaves 32 bits, drawn
// with the recording rasterizers (tests/support/recording_rasterizers.h):
// every trace pixel is stored in a lazy frame and checked against the rule,
// every beam is seen with its end points, and ring groups are sized for a
// reach past 2^23, where 255 * reach leaves 32 bits.
#include <gtest/gtest.h>

#include <climits>

#include "tests/support/lazy_frame.h"
#include "tests/support/recording_rasterizers.h"
#include "visualizer/draw_frame.h"
#include "visualizer/palette.h"
#include "visualizer/rings.h"

namespace {

// Sample k of the first channel puts its trace on row 384 - k of a frame 512
// high, of the second on row 129 + k, so a trace pixel's row names the sample read.
AudioSnapshot RowPerSample() {
  AudioSnapshot record{};
  for (int k = 0; k < 256; ++k) {
    record.waveform[0][k] = std::int16_t((k - 128) * 128);
    record.waveform[1][k] = std::int16_t((127 - k) * 128);
  }
  return record;  // spectrum bytes 0: no rings
}

TEST(WideFrames, EveryTracePixelReadsSampleITimes256OverCount) {
  // One row puts every trace pixel on row 0; 512 rows let the row name the sample.
  const std::pair<std::int32_t, std::int32_t> sizes[] = {
      {33554432, 1}, {33554432, 512}, {33554433, 512}, {16777218, 512}};
  for (const auto& size : sizes) {
    const std::int32_t width = size.first, height = size.second;
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    SKIP_UNLESS_RESERVABLE(width, height, width);
    LazyFrame frame{width, height, width};
    const AudioSnapshot record = RowPerSample();
    const FarSnapshot snapshot(record);
    const std::int64_t count = width / 2;

    // Beams come in index order, every tenth, from their corner to the trace
    // pixel stored just before.
    std::int64_t beams[2] = {0, 0};
    std::int64_t badBeams = 0;
    onLine = [&](const RecordedLine& line) {
      const int channel = line.color == kFirstBeamColor ? 0 : 1;
      const std::int64_t i = beams[channel]++ * 10;
      const std::int64_t x = channel == 0 ? i : width - 1 - i;
      const std::int64_t k = i * 256 / count;
      const std::int64_t row = RuleRow(record.waveform[channel][k], height);
      const bool good = line.mode == PlotMode::Or && line.x0 == (channel == 0 ? 0 : width - 1) &&
                        line.y0 == height - 1 && line.x1 == x && line.y1 == row &&
                        line.wordAtEnd == (channel == 0 ? kFirstTraceColor : kSecondTraceColor) &&
                        (line.color == kFirstBeamColor || line.color == kSecondBeamColor);
      if (!good && badBeams++ == 0) ADD_FAILURE() << "beam " << i << " of channel " << channel;
    };
    ASSERT_EQ(DrawFrame(frame.pixels(), width, height, width, snapshot.get()), 1);
    onLine = nullptr;
    EXPECT_EQ(beams[0], (count + 9) / 10);
    EXPECT_EQ(beams[1], (count + 9) / 10);
    EXPECT_EQ(badBeams, 0);
    EXPECT_TRUE(recordedCircles.empty());

    // Exactly one word per column of each half changed, on the row its sample names.
    std::int64_t changed = 0, wrong = 0;
    frame.ForEachChangedWord([&](std::int64_t offset, std::uint32_t word) {
      ++changed;
      const std::int64_t x = offset % width;
      const std::int64_t y = offset / width;
      const int channel = x < count ? 0 : 1;
      const std::int64_t i = channel == 0 ? x : width - 1 - x;
      const bool good = i < count && y == RuleRow(record.waveform[channel][i * 256 / count], height) &&
                        word == (channel == 0 ? kFirstTraceColor : kSecondTraceColor);
      if (!good && wrong++ == 0)
        ADD_FAILURE() << "word at (" << x << ", " << y << ") is " << std::hex << word;
    });
    EXPECT_EQ(changed, 2 * count);
    EXPECT_EQ(wrong, 0);
  }
}

TEST(WideFrames, RingGroupsSizedPastTwoTo23) {
  struct Case {
    std::int32_t reach;
    std::uint8_t radius, depth;
  };
  const Case cases[] = {{8388609, 255, 255},
                        {1 << 30, 128, 64},
                        {INT32_MAX, 255, 17},
                        {INT32_MAX, 1, 255},
                        {INT32_MAX / 2, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "reach " << c.reach << " bytes " << int(c.radius) << ", "
                                    << int(c.depth));
    recordedCircles.clear();
    Surface surface{nullptr, INT32_MAX, INT32_MAX, 0};
    DrawRingGroupShapeByShape(surface, 7, -9, c.reach, {&c.radius, &c.depth, kRingGroupAColor});
    const std::int64_t outer = std::int64_t{c.radius} * c.reach / 255;
    const std::int64_t rings = std::min<std::int64_t>(c.depth * 30 / 255, outer);
    ASSERT_EQ(std::int64_t(recordedCircles.size()), 1 + rings);
    for (std::int64_t l = 0; l <= rings; ++l) {
      const RecordedCircle& circle = recordedCircles[std::size_t(l)];
      EXPECT_EQ(circle.cx, 7);
      EXPECT_EQ(circle.cy, -9);
      EXPECT_EQ(circle.radius, outer - l);
      EXPECT_EQ(circle.mode, l == 0 ? PlotMode::Or : PlotMode::Xor);
      EXPECT_EQ(circle.color, kRingGroupAColor);
    }
  }
}

}  // namespace
