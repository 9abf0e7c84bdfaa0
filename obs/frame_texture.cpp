// SPDX-License-Identifier: GPL-2.0-or-later
#include "obs/frame_texture.h"

#include <obs.h>

namespace vortiga {

// Puts a frame's pixel words into a texture and draws that texture as a sprite. Upload fills in
// the alpha in `staged` and remakes the texture when the size differs; DrawFrameTexture then draws
// whatever was uploaded last, or nothing without a texture. `pixels` must hold width x height
// words, since the copy reads that many.
void Upload(FrameTexture& frame, std::span<const std::uint32_t> pixels, std::uint32_t width,
            std::uint32_t height, bool transparent) {
  if (!frame.texture || frame.width != width || frame.height != height) {
    DestroyFrameTexture(frame);
    frame.texture = gs_texture_create(width, height, GS_BGRA, 1, nullptr, GS_DYNAMIC);
    frame.width = width;
    frame.height = height;
  }
  frame.withAlpha = transparent;
  if (!frame.texture) return;
  frame.staged.resize(pixels.size());
  if (transparent) {
    for (std::size_t i = 0; i < pixels.size(); ++i) frame.staged[i] = WithBrightestAlpha(pixels[i]);
  } else {
    for (std::size_t i = 0; i < pixels.size(); ++i) frame.staged[i] = pixels[i] | 0xFF000000u;
  }
  gs_texture_set_image(frame.texture, reinterpret_cast<const std::uint8_t*>(frame.staged.data()), width * 4, false);
}

void DrawFrameTexture(const FrameTexture& frame) {
  if (!frame.texture) return;
  gs_effect_t* effect = obs_get_base_effect(OBS_EFFECT_DEFAULT);
  gs_eparam_t* image = gs_effect_get_param_by_name(effect, "image");
  const bool srgb = gs_framebuffer_srgb_enabled();
  gs_enable_framebuffer_srgb(false);
  gs_blend_state_push();
  // The colour is added whole and the canvas keeps 255 minus alpha parts of 255: alpha 0x30 keeps
  // 207.
  gs_blend_function(GS_BLEND_ONE, GS_BLEND_INVSRCALPHA);
  gs_effect_set_texture(image, frame.texture);
  while (gs_effect_loop(effect, "Draw")) gs_draw_sprite(frame.texture, 0, frame.width, frame.height);
  gs_blend_state_pop();
  gs_enable_framebuffer_srgb(srgb);
}

void DestroyFrameTexture(FrameTexture& frame) {
  if (frame.texture) gs_texture_destroy(frame.texture);
  // Null makes a later draw do nothing and the next Upload create a texture.
  frame.texture = nullptr;
}

}  // namespace vortiga
