// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/window/overlay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/live/live_keys.h"

namespace vortiga {

namespace {

// Tried in order, the first that opens being used; the two paths are where different distributions
// put the same font.
constexpr std::array<const char*, 2> kFonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                               "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
constexpr std::array<const char*, 2> kBoldFonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                   "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
// The text's height in pixels follows the window's height in real pixels:
// a thirty-sixth of it (15 px at 540, 30 px at 1080, 60 px at 2160), never
// less than kLeastPixels, and smaller still where the help would not fit.
constexpr int kLinesPerHeight = 36;
// kLeastPixels bounds only the size the search starts from; fitting may go below it, down to
// kTiniestPixels.
constexpr int kLeastPixels = 9, kTiniestPixels = 4, kMostPixels = 72;
// Margin and padding as shares of the text's size.
constexpr int kMarginShare = 80, kPaddingShare = 50;  // percent

// Whole-number percent, rounded down but at least 1: at size 15 the margin is 12 and the padding
// 7.
int Scaled(int size, int share) { return std::max(1, size * share / 100); }

// The caller owns the font and has to close it. Null means that none of the paths opened.
TTF_Font* OpenFirst(const std::array<const char*, 2>& paths, int size) {
  for (const char* path : paths) {
    if (TTF_Font* font = TTF_OpenFont(path, size)) return font;
  }
  return nullptr;
}

void Box(SDL_Renderer* renderer, const SDL_Rect& rect, Uint8 alpha) {
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha);
  SDL_RenderFillRect(renderer, &rect);
}

}  // namespace

Overlay::Overlay(bool statusLine) : statusLine_(statusLine) {
  if (TTF_Init() != 0) fontMissing_ = true;
}

Overlay::~Overlay() {
  // This must run while the renderer that made the textures still lives, since destroying a
  // renderer frees its textures too.
  Free(statusText_);
  for (Text& text : helpKeys_) Free(text);
  for (Text& text : helpWhat_) Free(text);
  CloseFonts();
  if (TTF_WasInit()) TTF_Quit();
}

void Overlay::CloseFonts() {
  if (statusFont_) TTF_CloseFont(statusFont_);
  statusFont_ = nullptr;
  // Open may have put the regular font in the bold one's place; the comparison keeps it from being
  // closed twice.
  if (bold_ && bold_ != font_) TTF_CloseFont(bold_);
  if (font_) TTF_CloseFont(font_);
  font_ = bold_ = nullptr;
}

void Overlay::Free(Text& text) {
  if (text.texture) SDL_DestroyTexture(text.texture);
  // Clearing the text and font along with the texture makes the next Render draw it anew.
  text = {};
}

void Overlay::ShowStatus(const std::string& text, std::int64_t nowNs) {
  status_ = text;
  // Counted on the same clock as the nowNs given to Tick; a later start is what brings a faded
  // line back in full.
  statusSinceNs_ = nowNs;
}

void Overlay::UpdateStatus(const std::string& text) { status_ = text; }

bool Overlay::StatusShowing(std::int64_t nowNs) const {
  return statusLine_ && !status_.empty() && nowNs - statusSinceNs_ < kStatusShownNs + kStatusFadeNs;
}

bool Overlay::Tick(std::int64_t nowNs) {
  const std::int64_t age = nowNs - statusSinceNs_;
  if (!statusLine_ || status_.empty() || age >= kStatusShownNs + kStatusFadeNs) {
    alpha_ = 0;
  } else if (age < kStatusShownNs) {
    alpha_ = 255;
  } else {
    // Falls in a straight line from 255: at 3.5 s the age is half a second into the fade, giving
    // 255 - 127 = 128. The branch above has ruled out ages at which this would go below 0.
    alpha_ = Uint8(255 - (age - kStatusShownNs) * 255 / kStatusFadeNs);
  }
  // Everything is compared with what Draw last recorded, so a steady picture gives false and needs
  // no presenting. A changed text counts only while the line can be seen.
  const bool textChanged = alpha_ > 0 && status_ != statusText_.text;
  return alpha_ != alphaShown_ || help_ != helpShown_ || textChanged;
}

void Overlay::Open(int size) {
  // FittingSize and Draw both call this freely; at the size already open it costs nothing.
  if (font_ && size == fontSize_) return;
  CloseFonts();
  // Each cached text is keyed by its font pointer, so all of them go once the fonts are closed.
  Free(statusText_);
  for (Text& text : helpKeys_) Free(text);
  for (Text& text : helpWhat_) Free(text);
  helpKeys_.clear();
  helpWhat_.clear();
  font_ = OpenFirst(kFonts, size);
  bold_ = OpenFirst(kBoldFonts, size);
  if (!bold_) bold_ = font_;
  fontSize_ = size;
  if (!font_) {
    fontMissing_ = true;
    std::fprintf(stderr, "vortiga: no font for the overlay (fonts-dejavu-core has one); it stays off\n");
  }
}

int Overlay::FittingSize(FrameSize output) {
  // The search opens fonts and measures each help line at every size it tries, so its result is
  // kept until the output's size changes.
  if (output.width == fittedFor_.width && output.height == fittedFor_.height) return fittedSize_;
  // An output 1080 high starts at 30, one 150 high at 9 instead of 4, and one 3000 high at 72
  // instead of 83.
  int size = std::clamp(output.height / kLinesPerHeight, kLeastPixels, kMostPixels);
  // Down from there until the help, its box and the status line below it fit.
  for (; size > kTiniestPixels; --size) {
    Open(size);
    if (!font_) break;
    int keys = 0, what = 0;
    for (const KeyHelp& line : KeyHelpLines()) {
      int width = 0, height = 0;
      if (TTF_SizeUTF8(bold_, std::string(line.keys).c_str(), &width, &height) == 0) keys = std::max(keys, width);
      if (TTF_SizeUTF8(font_, std::string(line.what).c_str(), &width, &height) == 0) what = std::max(what, width);
    }
    const int padding = Scaled(size, kPaddingShare), margin = Scaled(size, kMarginShare);
    const int lines = int(KeyHelpLines().size()) + 2;  // the help, and the status line's own room
    // These sums mirror the layout in Draw: a gap of two paddings between the columns, two
    // paddings inside each edge of the box, and the margins. A change to one has to be made in the
    // other.
    const int width = keys + 2 * padding + what + 4 * padding + 2 * margin;
    const int height = lines * TTF_FontLineSkip(font_) + 6 * padding + 2 * margin;
    if (width <= output.width && height <= output.height) break;
  }
  fittedFor_ = output;
  fittedSize_ = size;
  return size;
}

// The status line's own size: the help's, or less for a long line in a
// narrow window, so it is never cut off.
int Overlay::StatusSize(FrameSize output, int size) {
  // The text is part of the key, so a status with a running clock is measured again whenever it
  // changes.
  if (status_ == statusFittedText_ && size == statusFittedFrom_ && output.width == statusFittedWidth_)
    return statusSize_;
  statusFittedText_ = status_;
  statusFittedFrom_ = size;
  statusFittedWidth_ = output.width;
  statusSize_ = size;
  for (; statusSize_ > kTiniestPixels; --statusSize_) {
    // Sizes other than the help's are opened just to measure and closed again below; Draw opens
    // the one that was settled on.
    TTF_Font* font = statusSize_ == size ? font_ : OpenFirst(kFonts, statusSize_);
    int width = 0, height = 0;
    const bool sized = font && TTF_SizeUTF8(font, status_.c_str(), &width, &height) == 0;
    if (font && font != font_) TTF_CloseFont(font);
    if (!sized) break;
    // Margin and padding stay those of the help's size, as Draw places the line with them. At size
    // 15 they take 38 pixels, so a window 400 wide leaves 362 for the text.
    if (width + 2 * Scaled(size, kPaddingShare) + 2 * Scaled(size, kMarginShare) <= output.width) break;
  }
  return statusSize_;
}

void Overlay::Render(SDL_Renderer* renderer, Text& text, const std::string& content, TTF_Font* font) {
  // Called for every frame drawn, yet it rasterizes only when the text or font differs or there is
  // no texture.
  if (text.texture && text.text == content && text.font == font) return;
  Free(text);
  text.text = content;
  text.font = font;
  // Empty text or a missing font leaves the texture null, which Draw checks for before copying.
  if (content.empty() || !font) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(font, content.c_str(), {255, 255, 255, 255});
  if (!surface) return;
  text.texture = SDL_CreateTextureFromSurface(renderer, surface);
  text.width = surface->w;
  text.height = surface->h;
  SDL_FreeSurface(surface);
}

void Overlay::Draw(SDL_Renderer* renderer, FrameSize output) {
  // Recorded ahead of the early returns, so that Tick sees this state as dealt with even when
  // there is nothing to draw.
  alphaShown_ = alpha_;
  helpShown_ = help_;
  if ((alpha_ == 0 && !help_) || fontMissing_ || output.width <= 0 || output.height <= 0) return;
  const int size = FittingSize(output);
  // Needed after FittingSize, which may have answered from its cache or ended at kTiniestPixels
  // without opening that size.
  Open(size);
  if (!font_) return;
  const int margin = Scaled(size, kMarginShare), padding = Scaled(size, kPaddingShare);

  if (alpha_ > 0) {
    const int statusSize = StatusSize(output, size);
    if (statusSize != size) {
      // Open closes this font when the main size changes but leaves statusFontSize_ alone, so the
      // pointer has to be tested as well as the size.
      if (!statusFont_ || statusFontSize_ != statusSize) {
        if (statusFont_) TTF_CloseFont(statusFont_);
        statusFont_ = OpenFirst(kFonts, statusSize);
        statusFontSize_ = statusSize;
      }
    }
    Render(renderer, statusText_, status_, statusSize != size && statusFont_ ? statusFont_ : font_);
    if (statusText_.texture) {
      const SDL_Rect text{margin + padding, output.height - margin - padding - statusText_.height,
                          statusText_.width, statusText_.height};
      Box(renderer, {text.x - padding, text.y - padding, text.w + 2 * padding, text.h + 2 * padding},
          Uint8(alpha_ * 3 / 5));
      SDL_SetTextureAlphaMod(statusText_.texture, alpha_);
      SDL_RenderCopy(renderer, statusText_.texture, nullptr, &text);
    }
  }

  if (help_) {
    const auto lines = KeyHelpLines();
    // Open empties these lists on a change of size. Otherwise the length is unchanged and the
    // finished textures are kept.
    helpKeys_.resize(lines.size());
    helpWhat_.resize(lines.size());
    int keysWidth = 0, whatWidth = 0, height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Render(renderer, helpKeys_[i], std::string(lines[i].keys), bold_);
      Render(renderer, helpWhat_[i], std::string(lines[i].what), font_);
      keysWidth = std::max(keysWidth, helpKeys_[i].width);
      whatWidth = std::max(whatWidth, helpWhat_[i].width);
      height += TTF_FontLineSkip(font_);
    }
    const int gap = 2 * padding;
    const int width = keysWidth + gap + whatWidth;
    // Centred in what the status line leaves above it.
    const int above = output.height - (TTF_FontLineSkip(font_) + 2 * padding + margin);
    // Say 496 pixels are left above the status line, the lines take 180 and the padding is 7: the
    // box starts at 144 and is 208 high, so its middle is at 248, half of 496. In a low window the
    // margin keeps it from running off the top.
    SDL_Rect box{(output.width - width) / 2 - 2 * padding, std::max(margin, (above - height) / 2 - 2 * padding),
                 width + 4 * padding, height + 4 * padding};
    Box(renderer, box, 200);
    int y = box.y + 2 * padding;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int x = box.x + 2 * padding;
      if (helpKeys_[i].texture) {
        // Keys are set flush right against the gap, and their descriptions flush left after it.
        const SDL_Rect at{x + keysWidth - helpKeys_[i].width, y, helpKeys_[i].width, helpKeys_[i].height};
        SDL_RenderCopy(renderer, helpKeys_[i].texture, nullptr, &at);
      }
      if (helpWhat_[i].texture) {
        const SDL_Rect at{x + keysWidth + gap, y, helpWhat_[i].width, helpWhat_[i].height};
        SDL_RenderCopy(renderer, helpWhat_[i].texture, nullptr, &at);
      }
      y += TTF_FontLineSkip(font_);
    }
  }
}

}  // namespace vortiga
