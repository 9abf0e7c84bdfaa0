// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: the window (SDL2). It shows the frame pipeline's buffer as a
// texture, scaled to fit and centred when the frame's size is fixed, and the
// overlay over it on the screen only: the buffer the next frame is drawn on
// never sees the overlay. Key presses come out as LiveActions: Esc leaves
// full screen before it quits, a double click toggles full screen, and in
// full screen the pointer hides once it has been still a while.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/live/frame_fit.h"
#include "host/live/live_keys.h"
#include "core/frame_pipeline.h"

namespace vortiga {

class Overlay;

struct WindowOptions {
  std::string title;
  std::optional<FrameSize> size;        // the window's first size in points, as given
  std::optional<FrameSize> remembered;  // else the last run's, kept on the screen; else kDefaultWindow
  bool fullscreen = false;
  std::optional<int> display;  // counted from 0
  bool vsync = true;
};

inline constexpr FrameSize kDefaultWindow{960, 540};

struct WindowEvents {
  std::vector<LiveAction> actions;
  bool quit = false;     // the window was closed (or Ctrl-C, which SDL turns into the same)
  bool changed = false;  // resized, uncovered or moved: show the frame again
  std::vector<std::string> dropped;  // files or folders dropped on the window, in order
};

class LiveWindow {
 public:
  // Throws RunError when there is no display to open a window on, HostError
  // when --display names one that is not there.
  explicit LiveWindow(const WindowOptions& options);
  ~LiveWindow();
  LiveWindow(const LiveWindow&) = delete;
  LiveWindow& operator=(const LiveWindow&) = delete;

  // The window's size in real pixels (more than its points on a HiDPI screen).
  FrameSize OutputSize() const;
  // Its size in points, as WindowOptions::size gives it.
  FrameSize PointSize() const;
  // The largest frame a texture holds here.
  FrameSize LargestFrame() const { return largest_; }
  // The display's refresh rate in Hz, 0 when it does not say.
  int RefreshRate() const;
  // Whether presenting waits for the display's refresh.
  bool VsyncOn() const { return vsync_; }
  SDL_Renderer* Renderer() const { return renderer_; }
  // SDL's name for the renderer it drives: opengles2, opengl, software, ...
  std::string RendererName() const;

  void SetTitle(const std::string& title);
  bool Fullscreen() const;
  void ToggleFullscreen();
  WindowEvents Poll();

  // Copies the frame into the window's texture.
  void Upload(const FramePipeline& pipeline);
  // Clears to black, puts the texture where it fits, the overlay over it, and presents.
  void Present(Overlay* overlay);

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  FrameSize textureSize_;
  FrameSize largest_{16384, 16384};
  bool vsync_ = false;
  bool pointerShown_ = true;
  std::uint64_t pointerMovedMs_ = 0;

  void ShowPointer();
};

// How long the pointer stays over the picture in full screen once still.
inline constexpr std::uint64_t kPointerStillMs = 2000;

}  // namespace vortiga
