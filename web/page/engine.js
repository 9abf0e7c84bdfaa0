// SPDX-License-Identifier: GPL-2.0-or-later
// The page's handle on the WebAssembly engine (host/web/page_engine.h): the
// analysis core, the frame pipeline and the module, drawn through QueryModule.
// Samples go in as pieces with the index of their first sample; a frame
// comes out as RGBA bytes in wasm memory, shown without a copy.
import createVortigaEngine from './vortiga.js';

// The backgrounds' names, each at its code: read from the engine's own
// table once it loads, so the page and the tool cannot name them apart.
export const Backgrounds = [];

function ReadBackgrounds(wasm) {
  const names = [];
  for (let code = 0; ; code++) {
    const at = wasm._vortiga_background_name(code);
    if (!at) break;
    const end = wasm.HEAPU8.indexOf(0, at);
    names.push(new TextDecoder().decode(wasm.HEAPU8.subarray(at, end)));
  }
  return names;
}

export async function loadEngine() {
  const wasm = await createVortigaEngine();
  Backgrounds.splice(0, Backgrounds.length, ...ReadBackgrounds(wasm));
  return new Engine(wasm);
}

class Engine {
  constructor(wasm) {
    this.wasm = wasm;
    this.rate = 0;
    this.width = 0;
    this.height = 0;
    this.lookAhead = 0;
    this.image = null;
  }

  start(rate, width, height, background) {
    if (!this.wasm._vortiga_start(rate, width, height, Backgrounds.indexOf(background))) {
      throw new Error(`the engine takes no ${rate} Hz sound or ${width}x${height} frame`);
    }
    this.rate = rate;
    this.width = width;
    this.height = height;
    this.lookAhead = this.wasm._vortiga_look_ahead();
    this.image = null;
  }

  // Samples [first, first + left.length) of both channels.
  take(first, left, right) {
    const frames = left.length;
    if (frames === 0) return;
    const at = this.wasm._vortiga_piece(frames) >> 2;
    this.wasm.HEAPF32.set(left, at);
    this.wasm.HEAPF32.set(right, at + frames);
    this.wasm._vortiga_take(first, frames);
  }

  newestFirst() {
    return this.wasm._vortiga_newest_first();
  }

  // The frame whose waveform starts at sample `first`; false if its samples are not there.
  draw(first) {
    return this.wasm._vortiga_draw(first) === 1;
  }

  resize(width, height) {
    if (!this.wasm._vortiga_resize(width, height)) throw new Error(`no ${width}x${height} frame`);
    this.width = width;
    this.height = height;
    this.image = null;
  }

  setBackground(background) {
    this.wasm._vortiga_set_background(Backgrounds.indexOf(background));
  }

  setFrameRate(framesPerSecond) {
    this.wasm._vortiga_set_frame_rate(framesPerSecond, 1);
  }

  // The last frame, as an ImageData over wasm memory; made again when the
  // memory grows (its old buffer is detached) or the frame moves.
  imageData() {
    const at = this.wasm._vortiga_canvas();
    const buffer = this.wasm.HEAPU8.buffer;
    if (!this.image || this.image.data.buffer !== buffer || this.image.data.byteOffset !== at) {
      const bytes = new Uint8ClampedArray(buffer, at, this.width * this.height * 4);
      this.image = new ImageData(bytes, this.width, this.height);
    }
    return this.image;
  }

  // The last frame's 1540-byte snapshot, copied.
  snapshot() {
    const at = this.wasm._vortiga_snapshot();
    return this.wasm.HEAPU8.slice(at, at + 1540);
  }

  // The demo track as a 16-bit WAV file, copied out of wasm memory.
  demoWav() {
    const at = this.wasm._vortiga_demo_wav();
    return this.wasm.HEAPU8.slice(at, at + this.wasm._vortiga_demo_wav_size());
  }
}
