// What the host does to each frame around the module's drawing: the
// background between frames, and the conversion the encoder is fed.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/render/background.h"
#include "host/video/yuv_frame.h"

using namespace vortiga;

namespace {

TEST(Background, ClearKeepAndFadeEachWord) {
  const std::vector<std::uint32_t> before = {0x00FF8040, 0xFF7FFF00, 0x00000001, 0xFFFFFFFF};
  struct Case {
    Background background;
    std::vector<std::uint32_t> after;
  };
  const Case cases[] = {
      {Background::Clear, {0, 0, 0, 0}},
      {Background::Keep, before},
      // Each colour byte times 203/256, rounded down; the unused top byte cleared.
      {Background::Fade, {0x00CA6532, 0x0064CA00, 0x00000000, 0x00CACACA}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels = before;
    ApplyBackground(pixels, c.background, 203);
    EXPECT_EQ(pixels, c.after) << int(c.background);
  }
}

TEST(Background, FadeHalvesEveryFiftyMillisecondsAtAnyRate) {
  EXPECT_EQ(FadeFactor(20), 128u);   // one frame is 50 ms
  EXPECT_EQ(FadeFactor(60), 203u);   // 256 / 2^(1/3)
  EXPECT_EQ(FadeFactor(240), 242u);  // 256 / 2^(1/12)
  EXPECT_EQ(FadeFactor(1), 0u);      // a second is twenty half-lives: nothing is left
}

TEST(Background, FadedTrailsDieOut) {
  std::vector<std::uint32_t> pixels(64, 0x00FFFFFF);
  for (int frame = 0; frame < 30; ++frame) ApplyBackground(pixels, Background::Fade, FadeFactor(60));
  EXPECT_EQ(pixels, std::vector<std::uint32_t>(64, 0));  // half a second at 60 fps
}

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
