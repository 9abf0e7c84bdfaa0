// SPDX-License-Identifier: GPL-2.0-or-later
// The page: the engine, the sound, the frame loop and the controls, put
// together. It starts on the built-in demo track, synthesized by the engine
// itself, and plays it at once where the browser lets a page make sound
// before a click; elsewhere it shows a still of the demo until play.
import { loadEngine } from './engine.js';
import { FrameLoop, parseSize } from './frames.js';
import { Controls } from './controls.js';
import { PageError, Sound } from './sound.js';
import { installTestHook } from './test-hook.js';

const kStillSeconds = 2.25;  // a beat of the demo, with every voice in

// A still of the demo at `seconds`, drawn from the WAV's own samples.
function showStill(page, wav, seconds) {
  const samples = new Int16Array(wav.buffer, 44, (wav.length - 44) >> 1);
  const first = Math.round(seconds * 48000);
  const from = first - 4096;
  const left = new Float32Array(8192);
  const right = new Float32Array(8192);
  for (let i = 0; i < left.length; ++i) {
    left[i] = samples[2 * (from + i)] / 32768;
    right[i] = samples[2 * (from + i) + 1] / 32768;
  }
  page.engine.take(from, left, right);
  page.loop.present(first);
  page.loop.restart();
}

// The browser's own rate unless the address asks for one (index.html?rate=48000).
function openContext(rate) {
  if (rate > 0) {
    try {
      return new AudioContext({ latencyHint: 'interactive', sampleRate: rate });
    } catch {
      // a rate the browser does not take: its own
    }
  }
  return new AudioContext({ latencyHint: 'interactive' });
}

async function main() {
  const params = new URLSearchParams(location.search);
  const engine = await loadEngine();
  const context = openContext(Number(params.get('rate')));
  const canvas = document.getElementById('frame');
  const background = document.getElementById('background').value;
  engine.start(context.sampleRate, Math.max(1, canvas.clientWidth), Math.max(1, canvas.clientHeight), background);

  const page = { engine, takeLive: true };
  // Every piece the tap hands over goes to the engine, unless a test holds it.
  const onPiece = (first, left, right) => {
    if (page.takeLive) engine.take(first, left, right);
  };
  const sound = await Sound.open(context, onPiece, engine.lookAhead);
  const loop = new FrameLoop(canvas, engine, sound);
  Object.assign(page, { sound, loop });

  const size = params.get('size');
  if (size && parseSize(size)) {
    document.getElementById('size').value = size;
    loop.setSizeMode(size);
  }
  loop.applySize();

  const demoWav = engine.demoWav();
  const demoUrl = URL.createObjectURL(new Blob([demoWav], { type: 'audio/wav' }));
  page.useDemo = async (play) => {
    await sound.useMedia(demoUrl, 'the demo track', { loop: true });
    if (play) await page.controls.play();
  };
  page.useFile = async (file) => {
    const url = URL.createObjectURL(file);
    try {
      await sound.useMedia(url, file.name);
    } catch (error) {
      URL.revokeObjectURL(url);
      await page.useDemo(false);
      throw error instanceof PageError ? new PageError(`${error.message} The demo is back: press play.`) : error;
    }
    if (page.fileUrl) URL.revokeObjectURL(page.fileUrl);
    page.fileUrl = url;
    await page.controls.play();
  };
  page.controls = new Controls(page);
  installTestHook(page);

  await page.useDemo(false);
  loop.start();
  if (params.get('autoplay') !== 'no' && (await sound.resume())) {
    await page.controls.act(() => page.controls.play());
  } else {
    showStill(page, demoWav, kStillSeconds);
    page.controls.say('Press play (or space) to hear the demo, or open a file, the microphone or a tab.');
  }
  page.controls.showState();
  document.body.dataset.ready = 'yes';
}

main().catch((error) => {
  const message = document.getElementById('message');
  message.textContent = `The page could not start: ${error.message}`;
  message.dataset.kind = 'error';
  document.body.dataset.ready = 'failed';
});
