// host: what becomes of the previous frame before the module draws the next.
// The module never clears the buffer, so the host decides: clear it, keep it
// (every frame piles onto the last), or fade it, which leaves short glowing
// trails behind the traces and rings, like the phosphor of an oscilloscope.
#pragma once

#include <cstdint>
#include <span>

namespace vortiga {

enum class Background { Clear, Fade, Keep };

// The fade's factor in 256ths per frame: half the brightness every 50 ms, at
// any frame rate, fps = num / den frames a second.
std::uint32_t FadeFactor(std::int64_t num, std::int64_t den = 1);

// Each word is read as 0x00RRGGBB; a fade scales the three colour bytes and
// clears the unused top byte.
void ApplyBackground(std::span<std::uint32_t> pixels, Background background, std::uint32_t fadeFactor);

}  // namespace vortiga
