// SPDX-License-Identifier: GPL-2.0-or-later
// Frames past the sizes whose arithmetic fits in 32 bits (a width of
// 16,777,216, a height of 65,536), described to DrawFrame as lazy frames:
// the exact span reserved, only touched pages backed. The inputs keep the
// touched pages few (samples of -32768 put every trace point on the bottom
// row, so the beams are horizontal), and every word that changed is checked
// against the frame's rules worked out for those inputs.
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "raster/surface.h"
#include "tests/support/lazy_frame.h"
#include "visualizer/draw_frame.h"
#include "visualizer/palette.h"

namespace {

AudioSnapshot Constant(std::int16_t first, std::int16_t second, const std::uint8_t (&spectrum)[4]) {
  AudioSnapshot record{};
  for (int k = 0; k < 256; ++k) {
    record.waveform[0][k] = first;
    record.waveform[1][k] = second;
  }
  record.spectrum[3] = spectrum[0];
  record.spectrum[12] = spectrum[1];
  record.spectrum[260] = spectrum[2];
  record.spectrum[267] = spectrum[3];
  return record;
}

void ExpectChangedWordsAre(const std::map<std::int64_t, std::uint32_t>& changed,
                           const std::map<std::int64_t, std::uint32_t>& expected) {
  EXPECT_EQ(changed.size(), expected.size());
  for (const auto& [offset, word] : changed) {
    const auto it = expected.find(offset);
    if (it == expected.end()) {
      ADD_FAILURE() << "word at offset " << offset << " changed to " << std::hex << word;
      return;
    }
    EXPECT_EQ(word, it->second) << "offset " << offset;
  }
}

// Three columns, one trace point each: the first column's trace pixel and
// its beam straight down to the corner, the third column's the same, the
// middle column untouched, no ring (the reach is 1).
TEST(BeyondTheRange, TallNarrowFramesPutEachTraceOnItsExactRow) {
  struct Case {
    std::int32_t height, pitch;
    std::int16_t first, second;
  };
  const Case cases[] = {
      {131072, 3, 32767, -32768}, {131072, 3, 0, 1},         {131072, -3, -1, 12345},
      {131073, 5, -12345, 32767}, {131073, -4, 20000, -200}, {INT32_MAX, 3, -32768, -32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " pitch " << c.pitch << " samples " << c.first
                                    << ", " << c.second);
    SKIP_UNLESS_RESERVABLE(3, c.height, c.pitch);
    LazyFrame frame{3, c.height, c.pitch};
    const FarSnapshot snapshot(Constant(c.first, c.second, {255, 255, 255, 255}));
    ASSERT_EQ(DrawFrame(frame.pixels(), 3, c.height, c.pitch, snapshot.get()), 1);

    std::map<std::int64_t, std::uint32_t> expected;
    const std::int64_t last = std::int64_t{c.height} - 1;
    const std::int64_t rowA = RuleRow(c.first, c.height);
    const std::int64_t rowB = RuleRow(c.second, c.height);
    for (std::int64_t y = rowA; y <= last; ++y) expected[frame.Offset(0, y)] = kFirstBeamColor;
    for (std::int64_t y = rowB; y <= last; ++y) expected[frame.Offset(2, y)] = kSecondBeamColor;
    expected[frame.Offset(0, rowA)] = kFirstTraceColor | kFirstBeamColor;
    expected[frame.Offset(2, rowB)] = kSecondTraceColor | kSecondBeamColor;
    ExpectChangedWordsAre(frame.ChangedWords(), expected);
    EXPECT_TRUE(frame.bytes.SlackIntact());
  }
}

// Rings about (count, half) drawn by the rasterizer on a small surface: the
// same circles in the same order, so the same pixels wherever the centre is.
std::map<std::int64_t, std::uint32_t> RingsAbout(const LazyFrame& frame, std::int32_t cx, std::int32_t cy,
                                                 const std::int32_t (&outer)[2],
                                                 const std::int32_t (&depth)[2]) {
  const std::int32_t r = std::max(outer[0], outer[1]);
  const std::int32_t side = 2 * r + 1;
  std::vector<std::uint32_t> small(std::size_t(side) * std::size_t(side), 0);
  Surface surface{small.data(), side, side, side};
  const std::uint32_t colors[2] = {kRingGroupAColor, kRingGroupBColor};
  for (int g = 0; g < 2; ++g) {
    surface.DrawCircle(r, r, outer[g], colors[g], PlotMode::Or);
    for (std::int32_t l = 1; l <= std::min(depth[g], outer[g]); ++l) {
      surface.DrawCircle(r, r, outer[g] - l, colors[g], PlotMode::Xor);
    }
  }
  std::map<std::int64_t, std::uint32_t> rings;
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const std::uint32_t word = small[std::size_t(y) * std::size_t(side) + std::size_t(x)];
      if (word != 0) rings[frame.Offset(cx - r + x, cy - r + y)] = word;
    }
  }
  return rings;
}

// 4.9 billion pixels, so y * pitch leaves 32 bits from row 30,678 on, and a
// height past 65,536, so s * height does too; with every sample at -32768
// the traces and beams lie on the bottom row, and the rings about the centre.
TEST(BeyondTheRange, HugeFramesDrawTheBottomRowAndTheRingsOnly) {
  struct Case {
    std::int32_t width, height, pitch;
  };
  const Case cases[] = {{70000, 70000, 70000}, {70000, 70000, -70000}, {70001, 70001, 70007}};
  // Group A: radius byte 1 and the deepest stack; group B: radius byte 2, depth 10.
  const std::uint8_t spectrum[4] = {1, 255, 2, 85};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pitch " << c.pitch);
    SKIP_UNLESS_RESERVABLE(c.width, c.height, c.pitch);
    LazyFrame frame{c.width, c.height, c.pitch};
    const FarSnapshot snapshot(Constant(-32768, -32768, spectrum));
    ASSERT_EQ(DrawFrame(frame.pixels(), c.width, c.height, c.pitch, snapshot.get()), 1);

    const std::int32_t count = c.width / 2;
    const std::int32_t half = c.height / 2;
    const std::int32_t reach = std::min(count, half);
    const std::int32_t outer[2] = {spectrum[0] * reach / 255, spectrum[2] * reach / 255};
    const std::int32_t depth[2] = {spectrum[1] * 30 / 255, spectrum[3] * 30 / 255};
    ASSERT_LT(half + std::max(outer[0], outer[1]), c.height - 1) << "rings must stay off the bottom row";

    std::map<std::int64_t, std::uint32_t> expected = RingsAbout(frame, count, half, outer, depth);
    const std::int64_t last = c.height - 1;
    // A first-channel trace pixel is crossed by the beam of its own index or a
    // later one up to the last multiple of 10; the second channel's beams add no bit.
    const std::int32_t lastBeam = (count - 1) / 10 * 10;
    for (std::int32_t i = 0; i < count; ++i) {
      expected[frame.Offset(i, last)] = i <= lastBeam ? kFirstTraceColor | kFirstBeamColor : kFirstTraceColor;
      expected[frame.Offset(c.width - 1 - i, last)] = kSecondTraceColor;
    }
    ExpectChangedWordsAre(frame.ChangedWords(), expected);
    EXPECT_TRUE(frame.bytes.SlackIntact());
  }
}

// Nothing to draw, however large: no word of the (empty) span is touched.
TEST(BeyondTheRange, HugeSizesWithNoPixelDrawNothing) {
  struct Case {
    std::int32_t width, height, pitch;
  };
  const Case cases[] = {
      {33554432, 0, 33554432}, {33554432, -1, 0}, {INT32_MAX, INT32_MIN, INT32_MAX}, {1, INT32_MAX, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " pitch " << c.pitch);
    SKIP_UNLESS_RESERVABLE(c.width, c.height, c.pitch);
    LazyFrame frame{c.width, c.height, c.pitch};
    const FarSnapshot snapshot(Constant(32767, -32768, {255, 255, 255, 255}));
    ASSERT_EQ(DrawFrame(frame.pixels(), c.width, c.height, c.pitch, snapshot.get()), 1);
    EXPECT_TRUE(frame.ChangedWords().empty());
  }
}

}  // namespace
