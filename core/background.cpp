// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/background.h"

#include <algorithm>
#include <cmath>

#include "core/avx2_clones.h"

namespace vortiga {

// Looks backgrounds up in the kBackgrounds table and applies one to a pixel buffer. The lookups
// scan the table, so its order also sets the order in which NextBackground cycles. For a fade,
// FadeFactor turns the frame rate into a factor once, and ApplyBackground multiplies the pixels by
// it.
std::optional<Background> ParseBackground(std::string_view name) {
  for (const BackgroundEntry& entry : kBackgrounds)
    if (entry.name == name) return entry.background;
  return std::nullopt;
}

std::optional<Background> BackgroundOfCode(int code) {
  for (const BackgroundEntry& entry : kBackgrounds)
    if (entry.code == code) return entry.background;
  return std::nullopt;
}

namespace {

std::size_t IndexOf(Background background) {
  for (std::size_t i = 0; i < kBackgrounds.size(); ++i)
    if (kBackgrounds[i].background == background) return i;
  // A value missing from the table counts as its first entry.
  return 0;
}

}  // namespace

std::string_view BackgroundName(Background background) { return kBackgrounds[IndexOf(background)].name; }

int BackgroundCode(Background background) { return kBackgrounds[IndexOf(background)].code; }

Background NextBackground(Background background) {
  return kBackgrounds[(IndexOf(background) + 1) % kBackgrounds.size()].background;
}

std::uint32_t FadeFactor(std::int64_t num, std::int64_t den) {
  constexpr double kHalfLifeSeconds = 0.05;
  // den / num is the length of a frame in seconds. At 60 fps the exponent is 1/3 and the factor
  // 203; at 20 fps a frame lasts one half-life and the factor is 128.
  return std::uint32_t(std::lround(256 * std::pow(0.5, double(den) / (kHalfLifeSeconds * double(num)))));
}

VORTIGA_AVX2_CLONES void ApplyBackground(std::span<std::uint32_t> pixels, Background background,
                                         std::uint32_t fadeFactor) {
  switch (background) {
    case Background::Clear:
      std::fill(pixels.begin(), pixels.end(), 0u);
      return;
    case Background::Keep:
      return;
    case Background::Fade:
      // Red and blue in one product, green in another: with a factor of at
      // most 256 neither spills into its neighbour, and the loop vectorizes.
      for (std::uint32_t& p : pixels) {
        // At factor 256 red reaches 0xFF000000, which still fits 32 bits. The second mask drops
        // the fraction bits that the shift leaves below each channel.
        const std::uint32_t redBlue = ((p & 0xFF00FFu) * fadeFactor >> 8) & 0xFF00FFu;
        const std::uint32_t green = ((p & 0x00FF00u) * fadeFactor >> 8) & 0x00FF00u;
        p = redBlue | green;
      }
      return;
  }
}

}  // namespace vortiga
