// SPDX-License-Identifier: GPL-2.0-or-later
// host/web: the page's engine, built with the module into one WebAssembly
// file. The page's AudioWorklet taps the sound it plays (or hears from a
// microphone or a tab) and hands the samples here in pieces, indexed by the
// audio context's sample frame; for every video frame the page names the
// sample being heard, and the engine makes that sample's snapshot with the
// analysis core, draws it through the frame pipeline with the module's own
// DrawFrame (found through QueryModule, as every host finds it) and turns
// the 0x00RRGGBB words into the RGBA bytes, alpha 255, that Canvas 2D's
// putImageData takes. Same samples, same snapshot, same pixels as
// `vortiga render`.
//
// Portable C++ with no platform header: web_exports.cpp is the one file that
// knows it runs in WebAssembly (the native build tests this engine as it
// is), and the page's scripts are in web/page/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/frame_pipeline.h"
#include "core/frame_stream.h"
#include "core/host_snapshot.h"

namespace vortiga {

struct PageEngine {
  FrameStream stream;  // by sample: the page names the sample heard
  FramePipeline pipeline;
  HostSnapshot snapshot{};            // the last frame's
  std::vector<float> incoming;        // the page writes the next piece here: left, then right
  std::vector<std::uint32_t> canvas;  // the last frame as RGBA bytes
  bool drawn = false;                 // whether `snapshot` holds a frame's
};

// Whether the core takes `rate` and the page draws `size` (1x1 up to every host's largest).
bool PageTakes(std::int64_t rate, FrameSize size);

// A black frame of `size`; PageTakes(rate, size) must hold.
PageEngine MakePageEngine(std::int64_t rate, FrameSize size, Background background);

// Room for the next piece of `frames` sample frames: left in the first
// `frames` floats, right in the next `frames`.
float* PieceBuffer(PageEngine& engine, std::size_t frames);

// The piece written into PieceBuffer: samples [first, first + frames). A piece
// that does not follow the last one starts the stream again at `first`, with
// silence before it, as after a seek. While no frame is drawn (the page is
// paused) the engine keeps the last two seconds, so memory stays bounded.
// Samples the browser decoded from 16-bit PCM are first taken back to the
// tool's scale (ToToolScale).
void TakePiece(PageEngine& engine, std::int64_t first, std::size_t frames);

// Browsers turn a 16-bit sample v into a float as v / 32767 when it is
// positive (Chromium as float(v) x float(1 / 32767), Firefox as the float
// nearest v / 32767) and as v / 32768 when it is not; libsndfile, and so the
// tool, reads v / 32768 both ways. A positive float that is exactly what
// either browser makes of some v becomes v / 32768, so a 16-bit file gives
// the tool's samples to the bit; every other float passes unchanged.
float ToToolScale(float sample);

// Draws the frame whose waveform starts at sample `first` over the
// background of the last one, and fills the canvas bytes. False, drawing
// nothing, when its samples have not all arrived or were let go of.
bool DrawPageFrame(PageEngine& engine, std::int64_t first);

// A new size starts again from black, with the last frame drawn on it anew,
// so a paused picture survives a resize or fullscreen.
void ResizePage(PageEngine& engine, FrameSize size);

// 0x00RRGGBB words to the bytes R, G, B, 255 that ImageData holds, one word
// each (read little-endian); rgba.size() == frame.size().
void ToCanvasPixels(std::span<const std::uint32_t> frame, std::span<std::uint32_t> rgba);

}  // namespace vortiga
