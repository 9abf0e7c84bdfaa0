// SPDX-License-Identifier: GPL-2.0-or-later
// core: what becomes of the previous frame before the module draws the next.
// The module never clears the buffer, so the host decides: clear it, keep it
// (every frame piles onto the last), or fade it, which leaves short glowing
// trails behind the traces and rings, like the phosphor of an oscilloscope.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vortiga {

enum class Background { Clear, Fade, Keep };

// Every host names the backgrounds alike, and the page passes each as its
// code: this table is the one place either is written.
struct BackgroundEntry {
  Background background;
  std::string_view name;
  int code;
};
inline constexpr std::array<BackgroundEntry, 3> kBackgrounds{{
    {Background::Clear, "clear", 0},
    {Background::Fade, "fade", 1},
    {Background::Keep, "keep", 2},
}};
inline constexpr Background kDefaultBackground = Background::Fade;

// The background of a name or a code; nothing for any other.
std::optional<Background> ParseBackground(std::string_view name);
std::optional<Background> BackgroundOfCode(int code);
std::string_view BackgroundName(Background background);
int BackgroundCode(Background background);
// The next in the table, after the last the first: a key that cycles them.
Background NextBackground(Background background);

// The fade's factor in 256ths per frame: half the brightness every 50 ms, at
// any frame rate, fps = num / den frames a second.
std::uint32_t FadeFactor(std::int64_t num, std::int64_t den = 1);

// Each word is read as 0x00RRGGBB; a fade scales the three colour bytes and
// clears the unused top byte.
void ApplyBackground(std::span<std::uint32_t> pixels, Background background, std::uint32_t fadeFactor);

}  // namespace vortiga
