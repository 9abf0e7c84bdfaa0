// SPDX-License-Identifier: GPL-2.0-or-later
#include "kodi/frame_quad.h"

namespace vortiga {

// Create builds the shader program and the GL names, Upload fills the texture from the frame's
// pixels, and Draw shows it as one four-vertex strip; Destroy deletes the texture and buffer.
// size_ ties them together: it is the size of the texture's storage, zero until the first Upload,
// and while it is zero Draw stops after clearing. All of it needs the GL context current.
bool FrameQuad::Create(const std::string& shaderFolder, std::string& error) {
  if (!LoadShaderFiles(shaderFolder + "/vert.glsl", shaderFolder + "/frag.glsl") || !CompileAndLink()) {
    error = "the shaders in " + shaderFolder + " do not compile";
    return false;
  }
  glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  glGenBuffers(1, &vertices_);
  // Zero makes the next Upload allocate storage; the new texture has none, so glTexSubImage2D
  // would fail on it.
  size_ = {};
  return true;
}

void FrameQuad::Destroy() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  if (vertices_ != 0) glDeleteBuffers(1, &vertices_);
  texture_ = vertices_ = 0;
  size_ = {};
}

void FrameQuad::OnCompiledAndLinked() {
  position_ = glGetAttribLocation(ProgramHandle(), "a_position");
  coord_ = glGetAttribLocation(ProgramHandle(), "a_coord");
  sampler_ = glGetUniformLocation(ProgramHandle(), "u_frame");
}

void FrameQuad::Upload(const FramePipeline& pipeline) {
  glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows of four-byte pixels are multiples of 4, so this alignment means no padding between them.
  // It is context state that other GL code may have changed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (pipeline.size.width != size_.width || pipeline.size.height != size_.height) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pipeline.size.width, pipeline.size.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pipeline.pixels.data());
    size_ = pipeline.size;
  } else {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size_.width, size_.height, GL_RGBA, GL_UNSIGNED_BYTE,
                    pipeline.pixels.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

void FrameQuad::Draw(Placement place, FrameSize area) {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!HasFrame() || area.width <= 0 || area.height <= 0) return;

  // The placement in the area's pixels, top-down, as clip coordinates; the
  // texture's first row is the frame's top.
  const float left = -1.0f + 2.0f * float(place.x) / float(area.width);
  const float right = -1.0f + 2.0f * float(place.x + place.width) / float(area.width);
  const float top = 1.0f - 2.0f * float(place.y) / float(area.height);
  const float bottom = 1.0f - 2.0f * float(place.y + place.height) / float(area.height);
  // Each vertex is x, y, u, v, in strip order. A 1440x1080 placement at x 240, y 0 in a 1920x1080
  // area gives left -0.75, right 0.75, top 1 and bottom -1.
  const GLfloat quad[] = {left, top, 0.0f, 0.0f, right, top, 1.0f, 0.0f, left, bottom, 0.0f, 1.0f, right, bottom, 1.0f, 1.0f};

  const bool oneToOne = place.width == size_.width && place.height == size_.height;
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture_);
  // The minifying filter has to be set: GL's default reads mipmaps, which are never made here, and
  // the texture would count as incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, oneToOne ? GL_NEAREST : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, oneToOne ? GL_NEAREST : GL_LINEAR);
  glDisable(GL_BLEND);

  EnableShader();
  // glUniform acts on the program in use, so this follows EnableShader; 0 is the unit of
  // GL_TEXTURE0.
  glUniform1i(sampler_, 0);
  glBindBuffer(GL_ARRAY_BUFFER, vertices_);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  // With a buffer bound, the last argument is a byte offset: vertices are 16 bytes apart,
  // positions at 0 and coordinates at 8.
  glVertexAttribPointer(GLuint(position_), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat), nullptr);
  glVertexAttribPointer(GLuint(coord_), 2, GL_FLOAT, GL_FALSE, 4 * sizeof(GLfloat),
                        reinterpret_cast<const void*>(2 * sizeof(GLfloat)));
  glEnableVertexAttribArray(GLuint(position_));
  glEnableVertexAttribArray(GLuint(coord_));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDisableVertexAttribArray(GLuint(position_));
  glDisableVertexAttribArray(GLuint(coord_));
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  DisableShader();

  glBindTexture(GL_TEXTURE_2D, 0);
  glEnable(GL_BLEND);
}

}  // namespace vortiga
