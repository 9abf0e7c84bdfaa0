// SPDX-License-Identifier: GPL-2.0-or-later
// The frame loop: once a display frame (requestAnimationFrame), the frame of
// the sample that will be heard when it is shown, drawn by the engine and put
// on the canvas with putImageData, alpha 255, so no GPU is needed. Frames are
// made in increasing order of their first sample; when the samples for the
// one heard have not arrived, the newest that can be made is shown and
// counted as behind. A display frame that comes more than one and a half
// refresh periods after the last is counted as late.

export const kSizes = ['fit', '640x480', '1280x720', '1920x1080', '3840x2160'];
const kMostWidth = 3840;
const kMostHeight = 2160;

export function parseSize(text) {
  const match = /^(\d{1,4})x(\d{1,4})$/.exec(text);
  if (!match) return null;
  const width = Number(match[1]);
  const height = Number(match[2]);
  return width >= 1 && height >= 1 && width <= kMostWidth && height <= kMostHeight ? { width, height } : null;
}

// The canvas's size in device pixels, within what the engine draws.
function fitted(width, height) {
  const scale = Math.min(1, kMostWidth / width, kMostHeight / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

export class FrameLoop {
  constructor(canvas, engine, sound) {
    this.canvas = canvas;
    this.context2d = canvas.getContext('2d', { alpha: false });
    this.engine = engine;
    this.sound = sound;
    this.sizeMode = 'fit';
    this.deviceSize = fitted(canvas.clientWidth || 1, canvas.clientHeight || 1);
    this.lastFirst = -Infinity;
    this.lastTime = null;
    this.intervals = [];
    this.displayRate = 60;
    this.held = false;  // a test or a still holds the canvas
    this.resetStats();
    this.watchSize();
  }

  watchSize() {
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      this.deviceSize = box
        ? fitted(box.inlineSize, box.blockSize)
        : fitted(entry.contentRect.width * devicePixelRatio, entry.contentRect.height * devicePixelRatio);
    });
    try {
      observer.observe(this.canvas, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(this.canvas);
    }
  }

  // The frame size the canvas should have now.
  wantedSize() {
    return this.sizeMode === 'fit' ? this.deviceSize : parseSize(this.sizeMode);
  }

  setSizeMode(mode) {
    if (mode !== 'fit' && !parseSize(mode)) return;
    this.sizeMode = mode;
    this.canvas.classList.toggle('fixed', mode !== 'fit');
    this.applySize();
  }

  // The engine and the canvas at the wanted size; either is touched only
  // when it differs (the engine's first size may already be the wanted one,
  // the canvas's is the element's default 300x150), and the last frame is
  // put again on a canvas that setting its size has cleared.
  applySize() {
    const size = this.wantedSize();
    const engineRight = size.width === this.engine.width && size.height === this.engine.height;
    const canvasRight = size.width === this.canvas.width && size.height === this.canvas.height;
    if (engineRight && canvasRight) return;
    if (!engineRight) this.engine.resize(size.width, size.height);
    if (!canvasRight) {
      this.canvas.width = size.width;
      this.canvas.height = size.height;
    }
    this.context2d.putImageData(this.engine.imageData(), 0, 0);
  }

  // Draws the frame of sample `first` and shows it; the one way any frame reaches the canvas.
  present(first) {
    if (!this.engine.draw(first)) return false;
    this.context2d.putImageData(this.engine.imageData(), 0, 0);
    this.lastFirst = first;
    return true;
  }

  // The stream starts again (a new engine): frames count from anywhere.
  restart() {
    this.lastFirst = -Infinity;
  }

  start() {
    const tick = (now) => {
      requestAnimationFrame(tick);
      this.tick(now);
    };
    requestAnimationFrame(tick);
  }

  tick(now) {
    this.countInterval(now);
    if (this.held) return;
    this.applySize();
    const newest = this.engine.newestFirst();
    const heard = this.sound.sampleToShow(now + 1000 / this.displayRate, newest);
    if (heard === null) return;
    const first = Math.min(heard, newest);
    if (first <= this.lastFirst) return;
    const started = performance.now();
    if (!this.present(first)) return;
    const stats = this.stats;
    stats.drawn += 1;
    if (first < heard) stats.behind += 1;
    const took = performance.now() - started;
    stats.drawMs += took;
    stats.mostDrawMs = Math.max(stats.mostDrawMs, took);
  }

  // The display's refresh rate, which the fade follows, from the last second of frames.
  countInterval(now) {
    if (this.lastTime !== null) {
      const interval = now - this.lastTime;
      this.intervals.push(interval);
      if (this.intervals.length > 120) this.intervals.shift();
      if (this.intervals.length >= 30) {
        const rate = Math.round(1000 / median(this.intervals));
        if (rate !== this.displayRate && rate > 0) {
          this.displayRate = rate;
          this.engine.setFrameRate(rate);
        }
      }
      this.stats.frames += 1;
      if (interval > 1.5 * (1000 / this.displayRate)) this.stats.late += 1;
    }
    this.lastTime = now;
  }

  resetStats() {
    this.stats = { since: performance.now(), frames: 0, late: 0, drawn: 0, behind: 0, drawMs: 0, mostDrawMs: 0 };
  }

  // What a benchmark reads: display frames, late ones, frames drawn and behind, drawing time.
  report() {
    const seconds = (performance.now() - this.stats.since) / 1000;
    return {
      ...this.stats,
      seconds,
      width: this.engine.width,
      height: this.engine.height,
      displayRate: this.displayRate,
      framesPerSecond: this.stats.drawn / seconds,
    };
  }
}
