// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/video/yuv_frame.h"

#include <cmath>

#include "core/avx2_clones.h"

namespace vortiga {

namespace {

// BT.709 luma weights, scaled to the limited range (219 steps of luma, 224
// of chroma) in 16.16 fixed point.
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1 - kKr - kKb;
// The cast drops the fraction toward zero, so the half is added away from zero to round to nearest
// for both signs: kUr scales to about -6595.79 and becomes -6596, where adding +0.5 would give
// -6595.
constexpr std::int32_t Fixed(double value) { return std::int32_t(value * 65536 + (value < 0 ? -0.5 : 0.5)); }
constexpr double kLuma = 219.0 / 255, kChroma = 224.0 / 255;
constexpr std::int32_t kYr = Fixed(kLuma * kKr), kYg = Fixed(kLuma * kKg), kYb = Fixed(kLuma * kKb);
constexpr std::int32_t kUr = Fixed(-kChroma * kKr / (2 * (1 - kKb))),
                       kUg = Fixed(-kChroma * kKg / (2 * (1 - kKb))), kUb = Fixed(kChroma / 2);
constexpr std::int32_t kVr = Fixed(kChroma / 2), kVg = Fixed(-kChroma * kKg / (2 * (1 - kKr))),
                       kVb = Fixed(-kChroma * kKb / (2 * (1 - kKr)));
constexpr std::int32_t kHalf = 1 << 15;

// The result is signed because several chroma weights are negative; unsigned products would wrap.
constexpr std::int32_t Red(std::uint32_t p) { return std::int32_t(p >> 16 & 0xFF); }
constexpr std::int32_t Green(std::uint32_t p) { return std::int32_t(p >> 8 & 0xFF); }
constexpr std::int32_t Blue(std::uint32_t p) { return std::int32_t(p & 0xFF); }

}  // namespace

VORTIGA_AVX2_CLONES void ConvertToYuv420(std::span<const std::uint32_t> pixels, std::int32_t width,
                                         std::int32_t height, std::span<std::uint8_t> planes) {
  const auto w = std::size_t(width), h = std::size_t(height);
  std::uint8_t* y = planes.data();
  std::uint8_t* u = y + w * h;
  // U takes a quarter of the luma size: at 1280 x 720 it starts at byte 921600 and V at 1152000.
  std::uint8_t* v = u + w * h / 4;
  for (std::size_t row = 0; row < h; ++row) {
    const std::uint32_t* line = pixels.data() + row * w;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint32_t p = line[x];
      // The 16 is the limited range's black offset and kHalf makes the shift round to nearest.
      // Black gives 16 and white 235, so the sum fits a byte without a clamp.
      y[row * w + x] =
          std::uint8_t((kYr * Red(p) + kYg * Green(p) + kYb * Blue(p) + (16 << 16) + kHalf) >> 16);
    }
  }
  // Each chroma sample is the mean of its 2 x 2 block (the 4s fold into the shift).
  for (std::size_t row = 0; row < h / 2; ++row) {
    const std::uint32_t* top = pixels.data() + 2 * row * w;
    const std::uint32_t* bottom = top + w;
    for (std::size_t x = 0; x < w / 2; ++x) {
      const std::uint32_t a = top[2 * x], b = top[2 * x + 1], c = bottom[2 * x], d = bottom[2 * x + 1];
      const std::int32_t r = Red(a) + Red(b) + Red(c) + Red(d);
      const std::int32_t g = Green(a) + Green(b) + Green(c) + Green(d);
      const std::int32_t bl = Blue(a) + Blue(b) + Blue(c) + Blue(d);
      // The sums hold four pixels, so the offset, the half and the shift all carry two extra bits.
      // Full blue gives 240 and full yellow 16, so no clamp is needed; for greys the weights
      // cancel to within one and the result is 128.
      u[row * w / 2 + x] = std::uint8_t((kUr * r + kUg * g + kUb * bl + (128 << 18) + (kHalf << 2)) >> 18);
      v[row * w / 2 + x] = std::uint8_t((kVr * r + kVg * g + kVb * bl + (128 << 18) + (kHalf << 2)) >> 18);
    }
  }
}

}  // namespace vortiga
