// SPDX-License-Identifier: GPL-2.0-or-later
// The page's calls into the engine: plain numbers and addresses in wasm
// memory, one engine for the one page. Sample indices cross as doubles,
// exact to 2^53 (about 5,900 years at 48 kHz).
#include <emscripten/emscripten.h>

#include <cmath>
#include <optional>

#include "host/web/demo_wav_bytes.h"
#include "host/web/page_engine.h"

namespace {

std::optional<vortiga::PageEngine> engine;
std::vector<std::uint8_t> demoWav;

vortiga::Background BackgroundFrom(int code) {
  return vortiga::BackgroundOfCode(code).value_or(vortiga::kDefaultBackground);
}


bool IsIndex(double value) { return std::isfinite(value) && std::fabs(value) < 9007199254740992.0; }

}  // namespace

extern "C" {

// The background of `code` by name (core/background.h's table), or null past the last.
EMSCRIPTEN_KEEPALIVE const char* vortiga_background_name(int code) {
  for (std::size_t i = 0; i < vortiga::kBackgrounds.size(); ++i)
    if (vortiga::kBackgrounds[i].code == code) return vortiga::kBackgrounds[i].name.data();  // a literal: NUL-ended
  return nullptr;
}

// `background` is a code of that table. Returns 0, keeping any engine there was, for a
// rate or size the page cannot take.
EMSCRIPTEN_KEEPALIVE int vortiga_start(double rate, int width, int height, int background) {
  const vortiga::FrameSize size{width, height};
  if (!IsIndex(rate) || !vortiga::PageTakes(std::int64_t(rate), size)) return 0;
  engine.emplace(vortiga::MakePageEngine(std::int64_t(rate), size, BackgroundFrom(background)));
  return 1;
}

EMSCRIPTEN_KEEPALIVE double vortiga_look_ahead() {
  return engine ? double(vortiga::LookAheadSamples(engine->stream.rate)) : 0.0;
}

EMSCRIPTEN_KEEPALIVE float* vortiga_piece(int frames) {
  return engine && frames > 0 ? vortiga::PieceBuffer(*engine, std::size_t(frames)) : nullptr;
}

EMSCRIPTEN_KEEPALIVE void vortiga_take(double first, int frames) {
  if (engine && frames > 0 && IsIndex(first))
    vortiga::TakePiece(*engine, std::int64_t(first), std::size_t(frames));
}

EMSCRIPTEN_KEEPALIVE double vortiga_newest_first() {
  return engine ? double(vortiga::NewestFrameFirst(engine->stream)) : 0.0;
}

EMSCRIPTEN_KEEPALIVE int vortiga_draw(double first) {
  return engine && IsIndex(first) && vortiga::DrawPageFrame(*engine, std::int64_t(first)) ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE const std::uint32_t* vortiga_canvas() {
  return engine ? engine->canvas.data() : nullptr;
}

EMSCRIPTEN_KEEPALIVE const vortiga::HostSnapshot* vortiga_snapshot() {
  return engine ? &engine->snapshot : nullptr;
}

EMSCRIPTEN_KEEPALIVE int vortiga_resize(int width, int height) {
  const vortiga::FrameSize size{width, height};
  if (!engine || !vortiga::PageTakes(engine->stream.rate, size)) return 0;
  vortiga::ResizePage(*engine, size);
  return 1;
}

EMSCRIPTEN_KEEPALIVE void vortiga_set_background(int background) {
  if (engine) engine->pipeline.background = BackgroundFrom(background);
}

// The fade halves the brightness every 50 ms at the rate the display shows frames.
EMSCRIPTEN_KEEPALIVE void vortiga_set_frame_rate(int num, int den) {
  if (engine && num > 0 && den > 0) engine->pipeline.fadeFactor = vortiga::FadeFactor(num, den);
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* vortiga_demo_wav() {
  if (demoWav.empty()) demoWav = vortiga::DemoWavBytes();
  return demoWav.data();
}

EMSCRIPTEN_KEEPALIVE int vortiga_demo_wav_size() { return int(demoWav.size()); }

}  // extern "C"
