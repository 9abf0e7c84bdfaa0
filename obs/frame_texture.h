// SPDX-License-Identifier: GPL-2.0-or-later
// obs: the frame's pixels onto OBS's canvas, bytes unchanged. The frame's
// 0x00RRGGBB words are, in memory, the bytes B G R X: a BGRA texture once
// the fourth byte is the alpha, 255 for an opaque frame (OpenGL keeps a
// BGRX texture as three bytes a pixel, and repacks every upload: four are
// copied as they are). With the transparent
// background each word gets its brightest channel as alpha: the colour is
// then the colour already multiplied by its alpha (no channel exceeds it),
// which is how OBS's canvas holds colour, so the source is drawn with
// premultiplied blending (one, one minus source alpha). Over black the canvas
// then holds the frame itself; black is fully see-through; dim trails let
// what is under them through. The sRGB conversions OBS's effects may do are
// switched off while drawing, so no byte is re-encoded on the way.
//
// Graphics-thread only (inside video_render).
#pragma once

#include <graphics/graphics.h>

#include <cstdint>
#include <span>
#include <vector>

namespace vortiga {

struct FrameTexture {
  gs_texture_t* texture = nullptr;
  std::uint32_t width = 0, height = 0;
  bool withAlpha = false;
  std::vector<std::uint32_t> staged;  // the words with their alpha
};

// Uploads `pixels` (width x height words), making the texture anew when the
// size or the format changes.
void Upload(FrameTexture& frame, std::span<const std::uint32_t> pixels, std::uint32_t width,
            std::uint32_t height, bool transparent);

void DrawFrameTexture(const FrameTexture& frame);

void DestroyFrameTexture(FrameTexture& frame);

// A word's alpha: its brightest channel, in the top byte.
constexpr std::uint32_t WithBrightestAlpha(std::uint32_t word) {
  const std::uint32_t r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
  const std::uint32_t most = r > g ? (r > b ? r : b) : (g > b ? g : b);
  return (word & 0xFFFFFF) | (most << 24);
}

static_assert(WithBrightestAlpha(0x00000000) == 0x00000000);
static_assert(WithBrightestAlpha(0x00102030) == 0x30102030);
static_assert(WithBrightestAlpha(0xAAFF0001) == 0xFFFF0001);

}  // namespace vortiga
