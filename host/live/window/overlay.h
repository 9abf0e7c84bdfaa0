// SPDX-License-Identifier: GPL-2.0-or-later
// host/live: what is written over the frame on the screen (SDL2_ttf, with a
// font from Debian's fonts-dejavu-core): a status line naming the file or
// source, its time and state, which fades a few seconds after it last
// changed; and the keys, shown while `h` or `?` has them on. The overlay is
// drawn on the window after the frame's texture, never into the frame's
// buffer, so the frames stay the module's alone.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame_pipeline.h"

namespace vortiga {

inline constexpr std::int64_t kStatusShownNs = 3'000'000'000;  // then it fades ...
inline constexpr std::int64_t kStatusFadeNs = 1'000'000'000;   // ... over this long

class Overlay {
 public:
  // `statusLine` false (--quiet) keeps the status line off; the help still
  // comes on with its key. Without a font the overlay stays empty, and
  // says so once on stderr.
  explicit Overlay(bool statusLine);
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // A new status: shown in full again, then faded.
  void ShowStatus(const std::string& text, std::int64_t nowNs);
  // The same status moving on (its clock): kept as it is fading.
  void UpdateStatus(const std::string& text);
  void ToggleHelp() { help_ = !help_; }
  // Whether the status line is on the screen, in full or fading.
  bool StatusShowing(std::int64_t nowNs) const;

  // Moves the fade on to `nowNs`; returns whether anything is on the screen
  // or just went off it, so the window needs presenting again.
  bool Tick(std::int64_t nowNs);

  // Over a window of `output` real pixels: the text sized from them, so
  // the help and the status line fit whole, from 200x150 to 3840x2160.
  void Draw(SDL_Renderer* renderer, FrameSize output);

 private:
  struct Text {
    std::string text;
    TTF_Font* font = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  void Open(int size);
  int FittingSize(FrameSize output);
  int StatusSize(FrameSize output, int size);
  void CloseFonts();
  void Render(SDL_Renderer* renderer, Text& text, const std::string& content, TTF_Font* font);
  static void Free(Text& text);

  bool statusLine_;
  bool help_ = false, helpShown_ = false;
  std::string status_;
  std::int64_t statusSinceNs_ = 0;
  Uint8 alpha_ = 0, alphaShown_ = 0;
  TTF_Font* font_ = nullptr;
  TTF_Font* bold_ = nullptr;
  int fontSize_ = 0;
  FrameSize fittedFor_{0, 0};
  int fittedSize_ = 0;
  TTF_Font* statusFont_ = nullptr;  // a smaller one for a status line too long for the window
  int statusFontSize_ = 0;
  std::string statusFittedText_;
  int statusFittedFrom_ = 0, statusFittedWidth_ = 0, statusSize_ = 0;
  bool fontMissing_ = false;
  Text statusText_;
  std::vector<Text> helpKeys_, helpWhat_;
};

}  // namespace vortiga
