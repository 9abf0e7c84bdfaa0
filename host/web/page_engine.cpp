// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/web/page_engine.h"

#include <algorithm>
#include <cmath>

#include "core/frame_limits.h"

namespace vortiga {

namespace {

std::size_t Pixels(FrameSize size) { return std::size_t(size.width) * std::size_t(size.height); }

// A paused page draws nothing, so nothing lets go of the samples it keeps
// taking: it lets go of them itself once it holds twice what it keeps.
void KeepLastSeconds(PageEngine& engine, std::int64_t seconds) {
  // At 48000 Hz and two seconds, keep is 96000: nothing goes until more than 192000 samples are
  // held, then all but the last 96000 do, so trimming is occasional rather than once a piece.
  const std::int64_t keep = seconds * engine.stream.rate;
  if (HeldEnd(engine.stream) - engine.stream.maker.start <= 2 * keep) return;
  LetGoBefore(engine.stream, HeldEnd(engine.stream) - keep);
}

}  // namespace

bool PageTakes(std::int64_t rate, FrameSize size) {
  return rate >= kLowestRate && rate <= kHighestRate && SizeWithin(size, FrameSize{1, 1});
}

PageEngine MakePageEngine(std::int64_t rate, FrameSize size, Background background) {
  // The page draws at the display's rate; 60 frames a second until it says otherwise.
  constexpr FrameRate kPageFps{60, 1};
  // The values follow PageEngine's field order. The canvas starts as opaque black, alpha being the
  // top byte of each word.
  PageEngine engine{MakeFrameStream(rate, kPageFps),
                    MakeFramePipeline(QueryModule()->drawFrame, size, background, kPageFps),
                    {},
                    {},
                    std::vector<std::uint32_t>(Pixels(size), 0xFF000000u),
                    false};
  return engine;
}

float* PieceBuffer(PageEngine& engine, std::size_t frames) {
  // Resizing may move the storage, so a pointer from an earlier call must not be kept.
  engine.incoming.resize(2 * frames);
  return engine.incoming.data();
}

void TakePiece(PageEngine& engine, std::int64_t first, std::size_t frames) {
  // Limits the count to the room PieceBuffer made. The right channel is read from offset `frames`,
  // so the count should equal the one given there.
  frames = std::min(frames, engine.incoming.size() / 2);
  if (first != HeldEnd(engine.stream)) RestartStream(engine.stream, first);
  // Converts in place, so each filled buffer should be taken only once.
  for (float& sample : engine.incoming) sample = ToToolScale(sample);
  const std::span<const float> piece(engine.incoming);
  PushPlanar(engine.stream, piece.first(frames), piece.subspan(frames, frames));
  KeepLastSeconds(engine, 2);
}

bool DrawPageFrame(PageEngine& engine, std::int64_t first) {
  if (first < 0) return false;
  // A failure returns before anything is drawn, leaving the canvas with its last picture.
  if (!MakeSnapshotAt(engine.stream, first, engine.snapshot)) return false;
  DrawNextFrame(engine.pipeline, engine.snapshot);
  ToCanvasPixels(engine.pipeline.pixels, engine.canvas);
  engine.drawn = true;
  return true;
}

void ResizePage(PageEngine& engine, FrameSize size) {
  ResizeFrames(engine.pipeline, size);
  // Resized before the early return, so the canvas has the new size even when no frame was ever
  // drawn.
  engine.canvas.assign(Pixels(size), 0xFF000000u);
  if (!engine.drawn) return;
  DrawNextFrame(engine.pipeline, engine.snapshot);
  ToCanvasPixels(engine.pipeline.pixels, engine.canvas);
}

float ToToolScale(float sample) {
  // Written as a negation so that NaN passes through too, along with zero and negatives.
  if (!(sample > 0.0f) || sample > 1.0f) return sample;
  // Finds the only likely v, then checks it against both browser formulas, whose floats can differ
  // in the last bit. The float for 16384 / 32767 becomes 0.5, while 0.5 itself also tries 16384,
  // matches neither and stays.
  const double v = std::nearbyint(double(sample) * 32767.0);
  const bool fromPcm16 = sample == float(v / 32767.0) || sample == float(v) * (1.0f / 32767.0f);
  return fromPcm16 ? float(v) / 32768.0f : sample;
}

void ToCanvasPixels(std::span<const std::uint32_t> frame, std::span<std::uint32_t> rgba) {
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const std::uint32_t p = frame[i];
    // Swaps red and blue and sets alpha: 0x00112233 becomes 0xFF332211, stored little-endian as 11
    // 22 33 FF.
    rgba[i] = 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
  }
}

}  // namespace vortiga
