// SPDX-License-Identifier: GPL-2.0-or-later
// kodi: the frame on Kodi's screen. The pixel buffer goes up as a texture and
// is drawn as one quad, placed by the caller (the frame's aspect kept inside
// the visualization's area), with OpenGL or OpenGL ES 2, whichever Kodi was
// built for (HAS_GL or HAS_GLES, from Kodi's add-on headers). The buffer's
// words are 0x00RRGGBB, so in memory B, G, R, 0: they go up as RGBA bytes
// and the shader reads them back as blue, green, red, opaque. Drawn 1:1 the
// texture is sampled nearest, so the screen shows the frame's very pixels;
// scaled, it is filtered.
//
// Everything here runs on Kodi's render thread, inside Start, Render and Stop.
#pragma once

#include <kodi/gui/gl/GL.h>
#include <kodi/gui/gl/Shader.h>

#include <string>

#include "host/live/frame_fit.h"
#include "core/frame_pipeline.h"

namespace vortiga {

class FrameQuad : public kodi::gui::gl::CShaderProgram {
 public:
  // Compiles the shaders in `shaderFolder` (vert.glsl, frag.glsl) and makes
  // the texture; false, with the reason in `error`, when they do not build.
  bool Create(const std::string& shaderFolder, std::string& error);
  void Destroy();

  // The frame's pixels become the texture.
  void Upload(const FramePipeline& pipeline);

  // Draws the texture at `place` inside an area of `area` pixels, the
  // viewport Kodi set; the rest of the area is cleared to black.
  void Draw(Placement place, FrameSize area);

  bool HasFrame() const { return size_.width > 0; }

  void OnCompiledAndLinked() override;

 private:
  GLuint texture_ = 0;
  GLuint vertices_ = 0;
  FrameSize size_;
  GLint position_ = -1, coord_ = -1, sampler_ = -1;
};

}  // namespace vortiga
