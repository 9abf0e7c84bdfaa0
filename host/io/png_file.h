// SPDX-License-Identifier: GPL-2.0-or-later
// host: a frame as a picture. Each pixel word is read as 0x00RRGGBB; the
// top byte is not shown.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vortiga {

// The PNG file's bytes, RGB at 8 bits a channel. Throws RunError when
// libpng fails, which only a lack of memory makes it do.
std::vector<std::uint8_t> EncodePng(std::span<const std::uint32_t> pixels, std::int32_t width,
                                    std::int32_t height, std::int32_t pitch);

}  // namespace vortiga
