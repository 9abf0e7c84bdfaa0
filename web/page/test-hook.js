// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser tests and the benchmark drive: step the engine to any
// sample of a file and read back what the canvas shows. The file's samples
// take the page's own path (the same tap worklet, the engine's pieces, the
// frame loop's present), rendered by an offline audio context so the
// samples' indices are exact, where live playback would place them wherever
// the clock happened to be.
import { makeTap } from './sound.js';

function base64(bytes) {
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(text);
}

export function installTestHook(page) {
  window.vortigaTest = {
    // The frames whose waveforms start at samples `positions` (increasing)
    // of the sound at `url`, drawn one over the other from a cleared buffer
    // as their samples arrive; resolves to their snapshots, 1540 bytes each,
    // in base64. The canvas holds the last frame until release().
    async frames(url, positions, { width, height, rate = 48000, background = 'clear' }) {
      const { engine, loop, sound } = page;
      sound.pause();
      page.takeLive = false;
      loop.held = true;
      const bytes = await (await fetch(url)).arrayBuffer();
      engine.start(rate, width, height, background);
      loop.restart();
      loop.canvas.width = width;
      loop.canvas.height = height;

      const last = positions[positions.length - 1];
      const offline = new OfflineAudioContext(2, Math.ceil((last + engine.lookAhead + 1) / 128) * 128, rate);
      const snapshots = new Uint8Array(1540 * positions.length);
      let next = 0;
      let failed = null;
      let done;
      const allDrawn = new Promise((resolve) => {
        done = resolve;
      });
      const tap = await makeTap(offline, (from, left, right) => {
        engine.take(from, left, right);
        while (next < positions.length && positions[next] <= engine.newestFirst()) {
          if (!loop.present(positions[next])) failed = failed ?? positions[next];
          snapshots.set(engine.snapshot(), 1540 * next);
          next += 1;
        }
        if (next === positions.length) done();
      });
      const source = offline.createBufferSource();
      source.buffer = await offline.decodeAudioData(bytes);
      source.connect(tap);
      tap.connect(offline.destination);
      source.start(0);
      await offline.startRendering();
      await allDrawn;
      if (failed !== null) throw new Error(`no frame could be made at sample ${failed}`);
      return base64(snapshots);
    },

    // The canvas's RGBA bytes, as getImageData reads them, in base64.
    canvasRgba() {
      const { canvas } = page.loop;
      const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      return { width: canvas.width, height: canvas.height, rgba: base64(new Uint8Array(image.data.buffer)) };
    },

    // The snapshot of the frame shown last, in base64.
    lastSnapshot() {
      return base64(page.engine.snapshot());
    },

    demoWav() {
      return base64(page.engine.demoWav());
    },

    // Back to the page's own sound, at its own rate, size and background.
    release() {
      const { engine, loop, sound } = page;
      const canvas = loop.canvas;
      engine.start(sound.rate, canvas.width, canvas.height, document.getElementById('background').value);
      loop.restart();
      loop.held = false;
      page.takeLive = true;
    },

    // Pauses or plays the media element past the page's controls, as the
    // browser itself does (its media keys or controls, a headset taken off).
    async media(action) {
      if (action !== 'pause' && action !== 'play') throw new Error(`no media action '${action}'`);
      await page.sound.media[action]();
    },

    // A line under the controls, as the page says one (to clear the last).
    say(text) {
      page.controls.say(text);
    },

    resetStats() {
      page.loop.resetStats();
    },

    report() {
      return page.loop.report();
    },

    state() {
      const { sound, loop } = page;
      const play = document.getElementById('play');
      return {
        kind: sound.kind,
        name: sound.name,
        paused: sound.paused,
        running: sound.running,
        rate: sound.rate,
        position: sound.position,
        duration: sound.duration,
        time: document.getElementById('time').textContent,
        wasmBytes: page.engine.wasm.HEAPU8.length,
        jsHeapBytes: performance.memory ? performance.memory.usedJSHeapSize : null,
        lastFirst: loop.lastFirst,
        message: document.getElementById('message').textContent,
        messageKind: document.getElementById('message').dataset.kind || '',
        listIndex: page.list.index,
        listLength: page.list.files.length,
        volume: sound.volume.gain.value,
        // The play control as the visitor meets it: its label, aria-pressed and waiting state.
        play: { text: play.textContent, pressed: play.getAttribute('aria-pressed'), state: play.dataset.state ?? '' },
      };
    },
  };
}
