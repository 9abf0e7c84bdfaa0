// SPDX-License-Identifier: GPL-2.0-or-later
// The conversion the encoder is fed: each frame's words as 4:2:0 BT.709,
// limited range.
#include "host/video/yuv_frame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace vortiga;

namespace {

struct Yuv {
  int y, u, v;
};

Yuv ConvertFlat(std::uint32_t word) {
  std::vector<std::uint32_t> pixels(4 * 2, word);
  std::vector<std::uint8_t> planes(4 * 2 * 3 / 2);
  ConvertToYuv420(pixels, 4, 2, planes);
  return {planes[0], planes[8], planes[10]};
}

// BT.709, limited range, from the standard's own weights.
TEST(YuvConversion, PrimariesLandOnTheirBt709Values) {
  struct Case {
    std::uint32_t word;
    Yuv yuv;
  };
  const Case cases[] = {
      {0x00000000, {16, 128, 128}},  {0x00FFFFFF, {235, 128, 128}},
      {0x00FF0000, {63, 102, 240}},  {0x0000FF00, {173, 42, 26}},
      {0x000000FF, {32, 240, 118}},  {0xFF000000, {16, 128, 128}},  // top byte ignored
      {0x7F808080, {126, 128, 128}},
  };
  for (const Case& c : cases) {
    const Yuv got = ConvertFlat(c.word);
    EXPECT_EQ(got.y, c.yuv.y) << std::hex << c.word;
    EXPECT_EQ(got.u, c.yuv.u) << std::hex << c.word;
    EXPECT_EQ(got.v, c.yuv.v) << std::hex << c.word;
  }
}

TEST(YuvConversion, LumaPerPixelChromaPerTwoByTwoBlock) {
  // Two blocks: the left one black above red, the right one all blue.
  const std::vector<std::uint32_t> pixels = {0x000000, 0x000000, 0x0000FF, 0x0000FF,  //
                                             0xFF0000, 0xFF0000, 0x0000FF, 0x0000FF};
  std::vector<std::uint8_t> planes(12);
  ConvertToYuv420(pixels, 4, 2, planes);
  EXPECT_EQ(std::vector<int>(planes.begin(), planes.begin() + 8),
            (std::vector<int>{16, 16, 32, 32, 63, 63, 32, 32}));
  EXPECT_EQ(int(planes[8]), 115);   // U: halfway between black's 128 and red's 102
  EXPECT_EQ(int(planes[9]), 240);   // U of blue
  EXPECT_EQ(int(planes[10]), 184);  // V: halfway between 128 and 240
  EXPECT_EQ(int(planes[11]), 118);
}

}  // namespace
