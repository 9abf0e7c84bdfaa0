// SPDX-License-Identifier: GPL-2.0-or-later
// host: our frames as the encoder takes them. The module's words are read as
// 0x00RRGGBB (the top byte ignored) and converted here to 8-bit 4:2:0,
// BT.709 limited range, which players assume of HD video and which we tag
// the stream with. Sending 1.5 bytes a pixel down the pipe instead of 4,
// and sparing ffmpeg's single filtering thread the conversion, is what keeps
// a 720p60 render close to ffmpeg's own visualizations.
//
// Written out rather than taken from libswscale: for 32-bit RGB input it has
// no unscaled fast path and took 3 ms a 1280 x 720 frame, more than drawing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vortiga {

inline constexpr const char* kYuvPixelFormat = "yuv420p";

// Y (width x height), then U and V (width/2 x height/2 each), packed.
// Width and height are even. `planes` must hold width x height x 3 / 2 bytes.
void ConvertToYuv420(std::span<const std::uint32_t> pixels, std::int32_t width, std::int32_t height,
                     std::span<std::uint8_t> planes);

}  // namespace vortiga
