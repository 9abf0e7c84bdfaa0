// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/live/window/overlay.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "host/live/live_keys.h"

namespace vortiga {

namespace {

constexpr std::array<const char*, 2> kFonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                               "/usr/share/fonts/dejavu/DejaVuSans.ttf"};
constexpr std::array<const char*, 2> kBoldFonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                   "/usr/share/fonts/dejavu/DejaVuSans-Bold.ttf"};
constexpr float kPointSize = 15.0f;
constexpr int kMargin = 12, kPadding = 8;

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
  Free(statusText_);
  for (Text& text : helpKeys_) Free(text);
  for (Text& text : helpWhat_) Free(text);
  CloseFonts();
  if (TTF_WasInit()) TTF_Quit();
}

void Overlay::CloseFonts() {
  if (bold_ && bold_ != font_) TTF_CloseFont(bold_);
  if (font_) TTF_CloseFont(font_);
  font_ = bold_ = nullptr;
}

void Overlay::Free(Text& text) {
  if (text.texture) SDL_DestroyTexture(text.texture);
  text = {};
}

void Overlay::ShowStatus(const std::string& text, std::int64_t nowNs) {
  status_ = text;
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
    alpha_ = Uint8(255 - (age - kStatusShownNs) * 255 / kStatusFadeNs);
  }
  const bool textChanged = alpha_ > 0 && status_ != statusText_.text;
  return alpha_ != alphaShown_ || help_ != helpShown_ || textChanged;
}

void Overlay::Open(float pixelScale) {
  if (font_ && pixelScale == fontScale_) return;
  CloseFonts();
  Free(statusText_);
  for (Text& text : helpKeys_) Free(text);
  for (Text& text : helpWhat_) Free(text);
  helpKeys_.clear();
  helpWhat_.clear();
  const int size = std::max(6, int(kPointSize * pixelScale + 0.5f));
  font_ = OpenFirst(kFonts, size);
  bold_ = OpenFirst(kBoldFonts, size);
  if (!bold_) bold_ = font_;
  fontScale_ = pixelScale;
  if (!font_) {
    fontMissing_ = true;
    std::fprintf(stderr, "vortiga: no font for the overlay (fonts-dejavu-core has one); it stays off\n");
  }
}

void Overlay::Render(SDL_Renderer* renderer, Text& text, const std::string& content, bool bold) {
  if (text.texture && text.text == content) return;
  Free(text);
  text.text = content;
  if (content.empty()) return;
  SDL_Surface* surface = TTF_RenderUTF8_Blended(bold ? bold_ : font_, content.c_str(), {255, 255, 255, 255});
  if (!surface) return;
  text.texture = SDL_CreateTextureFromSurface(renderer, surface);
  text.width = surface->w;
  text.height = surface->h;
  SDL_FreeSurface(surface);
}

void Overlay::Draw(SDL_Renderer* renderer, FrameSize output, float pixelScale) {
  alphaShown_ = alpha_;
  helpShown_ = help_;
  if ((alpha_ == 0 && !help_) || fontMissing_) return;
  Open(pixelScale);
  if (!font_) return;
  const int margin = int(float(kMargin) * pixelScale), padding = int(float(kPadding) * pixelScale);

  if (alpha_ > 0) {
    Render(renderer, statusText_, status_, false);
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
    helpKeys_.resize(lines.size());
    helpWhat_.resize(lines.size());
    int keysWidth = 0, whatWidth = 0, height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      Render(renderer, helpKeys_[i], std::string(lines[i].keys), true);
      Render(renderer, helpWhat_[i], std::string(lines[i].what), false);
      keysWidth = std::max(keysWidth, helpKeys_[i].width);
      whatWidth = std::max(whatWidth, helpWhat_[i].width);
      height += TTF_FontLineSkip(font_);
    }
    const int gap = 2 * padding;
    const int width = keysWidth + gap + whatWidth;
    SDL_Rect box{(output.width - width) / 2 - 2 * padding, (output.height - height) / 2 - 2 * padding,
                 width + 4 * padding, height + 4 * padding};
    Box(renderer, box, 200);
    int y = box.y + 2 * padding;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int x = box.x + 2 * padding;
      if (helpKeys_[i].texture) {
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
