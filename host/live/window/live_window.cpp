// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/window/live_window.h"

#include <cstdlib>
#include <string>

#include "host/host_error.h"
#include "host/live/window/overlay.h"
#include "host/platform/interrupt.h"
#include "host/platform/symbols.h"

namespace vortiga {

namespace {

// The display the window was to go on, for the message when it cannot.
std::string NamedDisplay() {
  // DISPLAY is looked at first, so with both variables set the message names the X11 display. A
  // variable that is set but empty counts as unset. The text starts with a space because callers
  // append it straight to their message.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (x11 && *x11) return std::string(" (DISPLAY=") + x11 + ")";
  if (wayland && *wayland) return std::string(" (WAYLAND_DISPLAY=") + wayland + ")";
  return " (neither DISPLAY nor WAYLAND_DISPLAY is set)";
}

// Goes by the key's symbol rather than its place on the keyboard, so the letters follow the user's
// layout. Esc and q both come out as Quit here; it is Poll that lets Esc leave full screen first,
// since this function knows nothing of the window's state.
LiveAction ActionFor(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_q:
    case SDLK_ESCAPE:
      return LiveAction::Quit;
    case SDLK_SPACE:
    case SDLK_AUDIOPLAY:  // a keyboard's media keys, while the window has the focus
      return LiveAction::Pause;
    case SDLK_AUDIOSTOP:  // a player of files pauses, as MPRIS's Stop does
      return LiveAction::Hold;
    case SDLK_m:
    case SDLK_AUDIOMUTE:
    case SDLK_MUTE:
      return LiveAction::Mute;
    case SDLK_AUDIONEXT:
      return LiveAction::NextFile;
    case SDLK_AUDIOPREV:
      return LiveAction::PreviousFile;
    case SDLK_VOLUMEUP:
      return LiveAction::VolumeUp;
    case SDLK_VOLUMEDOWN:
      return LiveAction::VolumeDown;
    case SDLK_LEFT:
      return LiveAction::SeekBack;
    case SDLK_RIGHT:
      return LiveAction::SeekForward;
    case SDLK_n:
      return LiveAction::NextFile;
    case SDLK_p:
      return LiveAction::PreviousFile;
    case SDLK_f:
    case SDLK_F11:
      return LiveAction::Fullscreen;
    case SDLK_b:
      return LiveAction::NextBackground;
    case SDLK_s:
      return LiveAction::NextSource;
    case SDLK_UP:
      return LiveAction::VolumeUp;
    case SDLK_DOWN:
      return LiveAction::VolumeDown;
    case SDLK_h:
    case SDLK_QUESTION:
      return LiveAction::Help;
    case SDLK_SLASH:  // '?' on layouts where it is shift and slash
      // The symbol is that of the unshifted key, so the modifier has to be asked for: shift and
      // slash gives Help, slash alone gives None.
      return (key.mod & KMOD_SHIFT) ? LiveAction::Help : LiveAction::None;
    default:
      return LiveAction::None;
  }
}

// Xlib's own answer to a display that went away is a paragraph on stderr
// and exit(1) from inside whatever call noticed. Ours is the one line the
// sound server's end gets, and the same status; the handler must not return.
int DisplayWentAway(void*) { EndNow("vortiga: the display went away\n"); }

void TellWhenTheDisplayGoesAway() {
  using Handler = int (*)(void*);
  using SetHandler = Handler (*)(Handler);
  // The handler type spells Xlib's Display* as void*, which spares this file the Xlib headers.
  // When the lookup yields nothing, Xlib's own handler simply stays in place.
  if (auto set = reinterpret_cast<SetHandler>(LoadedRoutine("libX11.so.6", "XSetIOErrorHandler"))) {
    set(DisplayWentAway);
  }
}

}  // namespace

// A destructor does not run for an object whose constructor threw, so each failure past
// SDL_InitSubSystem undoes by hand what was set up before it. A new step that can throw must do
// the same, in reverse order.
LiveWindow::LiveWindow(const WindowOptions& options) {
  // Nearest-pixel scaling: a frame shown at its own size is its pixels exactly.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // Keeps SDL from asking the window manager to switch compositing off for this window. The hint
  // is read as the window is made, so it has to be set before SDL_CreateWindow.
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw RunError(std::string("cannot open a window: ") + SDL_GetError() + NamedDisplay());
  }
  // Lacking a display SDL falls back on drawing off the screen, where no one
  // would see the picture: unless asked for by SDL_VIDEODRIVER, that is no display.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  // With SDL_VIDEODRIVER=dummy in the environment the dummy driver is accepted, as it was asked
  // for; the same driver reached by SDL's own fallback throws.
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw RunError("cannot open a window: there is no display" + NamedDisplay());
  }
  // Done after SDL has started video, when the driver in use is known; under another driver there
  // is no Xlib connection to watch.
  if (driver == "x11") TellWhenTheDisplayGoesAway();
  int display = 0;
  if (options.display) {
    const int displays = SDL_GetNumVideoDisplays();
    // With two displays 0 and 1 pass, while -1 and 2 are refused. This is a HostError rather than
    // a RunError because the option's value is at fault, not the system.
    if (*options.display < 0 || *options.display >= displays) {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      throw HostError("--display " + std::to_string(*options.display) + " is not there: displays are 0 to " +
                      std::to_string(displays - 1));
    }
    display = *options.display;
  }
  FrameSize size = options.size.value_or(options.remembered.value_or(kDefaultWindow));
  SDL_Rect usable;
  // A size given outright is used as it is, even if larger than the screen. A remembered or
  // default one is cut to the display's usable area: 3000x2000 remembered on 1920x1040 usable
  // opens as 1920x1040. If SDL cannot tell the bounds, the size stays uncut.
  if (!options.size && SDL_GetDisplayUsableBounds(display, &usable) == 0) {
    size.width = std::min(size.width, usable.w);
    size.height = std::min(size.height, usable.h);
  }
  // ALLOW_HIGHDPI is what lets the output have more pixels than the window has points, so
  // OutputSize and PointSize must not be used for one another.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  // The display's index is packed into the position, which is how the chosen display takes effect:
  // the window is centred on that one.
  window_ = SDL_CreateWindow(options.title.c_str(), int(SDL_WINDOWPOS_CENTERED_DISPLAY(unsigned(display))),
                             int(SDL_WINDOWPOS_CENTERED_DISPLAY(unsigned(display))), size.width, size.height,
                             flags);
  if (!window_) {
    // Copied before the clean-up, since SDL keeps a single current message that later SDL calls
    // may replace.
    const std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw RunError("cannot open a window: " + why + NamedDisplay());
  }
  const Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // OpenGL ES 2 takes our 0x00RRGGBB words as they are, where desktop OpenGL
  // may convert every pixel on the way to the texture (Mesa's software
  // drivers do); SDL_RENDER_DRIVER still chooses, and without ES 2 SDL does.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengles2", SDL_HINT_DEFAULT);
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
  // The first of the fallbacks. This second accelerated try is made just when the environment
  // names no driver, so the user's own choice is not overridden. After it come the software
  // renderer and then, with no flags at all, whatever SDL can give, even without vsync.
  if (!renderer_ && !std::getenv("SDL_RENDER_DRIVER")) {
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "", SDL_HINT_OVERRIDE);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
  }
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | vsync);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    const std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw RunError("cannot draw in a window: " + why);
  }
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    // Taken from the renderer and not from the options: a fallback may have come up without the
    // vsync that was asked for, and VsyncOn has to tell what presenting really does.
    vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    // A renderer that states no limit reports 0; the default of 16384 by 16384 then stands.
    if (info.max_texture_width > 0) largest_ = {info.max_texture_width, info.max_texture_height};
  }
}

LiveWindow::~LiveWindow() {
  // The texture goes before its renderer, because SDL_DestroyRenderer frees the textures that
  // belong to it and the pointer would then be stale.
  if (texture_) SDL_DestroyTexture(texture_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

FrameSize LiveWindow::OutputSize() const {
  int width = 0, height = 0;
  if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0)
    SDL_GL_GetDrawableSize(window_, &width, &height);
  // A minimized window can still report its old size, so the flag decides. The overlay draws
  // nothing for an output of 0 by 0.
  if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) return {0, 0};
  return {width, height};
}

FrameSize LiveWindow::PointSize() const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return {width, height};
}

std::string LiveWindow::RendererName() const {
  SDL_RendererInfo info;
  return SDL_GetRendererInfo(renderer_, &info) == 0 && info.name ? info.name : "unknown";
}

// Asks about the display the window is on at the moment, so the answer can change once it is
// moved. A failed query gives 0 as well.
int LiveWindow::RefreshRate() const {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window_);
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
  return mode.refresh_rate;
}

void LiveWindow::SetTitle(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void LiveWindow::ToggleFullscreen() {
  // The state is read from SDL's window flags and not from a flag of our own, so the toggle stays
  // right when the window manager changed it.
  SDL_SetWindowFullscreen(window_, Fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  ShowPointer();
}

// Empties SDL's queue and gathers the results without carrying them out: full screen, too, is only
// asked for in actions, for the caller to toggle. Quit never appears among the actions, as it is
// turned into the quit flag. The pointer is the one thing handled here, so this must be called
// regularly for it to hide.
WindowEvents LiveWindow::Poll() {
  WindowEvents events;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        events.quit = true;
        break;
      case SDL_KEYDOWN: {
        const LiveAction action = ActionFor(event.key.keysym);
        if (action == LiveAction::Quit && event.key.keysym.sym == SDLK_ESCAPE && Fullscreen()) {
          events.actions.push_back(LiveAction::Fullscreen);  // Esc leaves full screen first
        } else if (action == LiveAction::Quit) {
          events.quit = true;
        } else if (action != LiveAction::None) {
          events.actions.push_back(action);
        }
        break;
      }
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.quit = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_RESTORED ||
            event.window.event == SDL_WINDOWEVENT_MOVED ||
            event.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
          events.changed = true;
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // Exactly two clicks, so the third of a quick triple click does not toggle back.
        if (event.button.button == SDL_BUTTON_LEFT && event.button.clicks == 2) {
          events.actions.push_back(LiveAction::Fullscreen);
        }
        ShowPointer();
        break;
      case SDL_MOUSEMOTION:
        ShowPointer();
        break;
      case SDL_DROPFILE:
        if (event.drop.file) {
          // The path is copied into the string before it is freed; SDL hands over ownership of the
          // buffer with the event.
          events.dropped.emplace_back(event.drop.file);
          SDL_free(event.drop.file);
        }
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        events.changed = true;
        break;
      default:
        break;
    }
  }
  // Over the picture in full screen the pointer goes once it stays still.
  if (pointerShown_ && Fullscreen() && SDL_GetTicks64() - pointerMovedMs_ > kPointerStillMs) {
    SDL_ShowCursor(SDL_DISABLE);
    pointerShown_ = false;
  } else if (!pointerShown_ && !Fullscreen()) {
    ShowPointer();
  }
  return events;
}

void LiveWindow::ShowPointer() {
  // The time is noted even if the pointer is already shown; otherwise steady movement would not
  // hold off the hiding.
  pointerMovedMs_ = SDL_GetTicks64();
  if (pointerShown_) return;
  SDL_ShowCursor(SDL_ENABLE);
  pointerShown_ = true;
}

// FULLSCREEN_DESKTOP contains the bit of plain full screen, so a test for not zero is true for
// either kind.
bool LiveWindow::Fullscreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

void LiveWindow::Upload(const FramePipeline& pipeline) {
  const FrameSize size = pipeline.size;
  // An empty frame leaves the previous texture, which Present goes on showing.
  if (size.width <= 0 || size.height <= 0) return;
  // The texture is kept while the frame's size stays the same and made anew only when it differs.
  if (!texture_ || textureSize_.width != size.width || textureSize_.height != size.height) {
    if (texture_) SDL_DestroyTexture(texture_);
    // 0x00RRGGBB words, as the module draws them; the top byte is not looked at.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, size.width,
                                 size.height);
    if (!texture_) throw RunError(std::string("cannot make a texture for the frame: ") + SDL_GetError());
    textureSize_ = size;
  }
  // The pitch is in bytes: four to a pixel and no gap between rows, so 7680 for a frame 1920 wide.
  SDL_UpdateTexture(texture_, nullptr, pipeline.pixels.data(), size.width * 4);
}

void LiveWindow::Present(Overlay* overlay) {
  // Set for each frame, since the overlay's boxes leave their own colour behind in the renderer.
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Read afresh each time, so a resize takes effect at the next Present without a new Upload.
  // Before the first Upload there is just black and the overlay.
  const FrameSize output = OutputSize();
  if (texture_) {
    const Placement at = FitFrame(textureSize_, output);
    const SDL_Rect where{at.x, at.y, at.width, at.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &where);
  }
  if (overlay) overlay->Draw(renderer_, output);
  SDL_RenderPresent(renderer_);
}

}  // namespace vortiga
