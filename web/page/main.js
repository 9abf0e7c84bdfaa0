// SPDX-License-Identifier: GPL-2.0-or-later
// The page: the engine, the sound, the frame loop and the controls, put
// together. It starts on the built-in demo track, synthesized by the engine
// itself, and plays it at once where the browser lets a page make sound
// before a click; elsewhere it shows a still of the demo until play, or
// until the audio context starts late of its own accord.
import { loadEngine } from './engine.js';
import { FrameLoop, parseSize } from './frames.js';
import { Controls } from './controls.js';
import { PageError, Sound, checkSound } from './sound.js';
import { openContext } from './rate.js';
import { loadSettings } from './settings.js';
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

// Whether `file` is a WAV whose sound is no samples at all (a header
// alone), which some browsers take for sound that never starts.
async function emptyWav(file) {
  const head = new DataView(await file.slice(0, 4096).arrayBuffer());
  const text = (at) => String.fromCharCode(...new Uint8Array(head.buffer, at, 4));
  if (head.byteLength < 12 || text(0) !== 'RIFF' || text(8) !== 'WAVE') return false;
  for (let at = 12; at + 8 <= head.byteLength;) {
    const size = head.getUint32(at + 4, true);
    if (text(at) === 'data') return size === 0 || at + 8 >= file.size;
    at += 8 + size + (size & 1);
  }
  return false;  // no data chunk in its first 4 KiB: the browser's to judge
}

async function main() {
  if (window.vortigaCannotStart) return;  // origin.js has said why
  const params = new URLSearchParams(location.search);
  const remembered = loadSettings();
  if (['clear', 'fade', 'keep'].includes(remembered.background)) {
    document.getElementById('background').value = remembered.background;
  }
  const engine = await loadEngine();
  // The browser's own rate unless the address asks for one (index.html?rate=48000).
  const autoplay = params.get('autoplay') !== 'no';
  const { context, note, whyHeldBack } = await openContext(params.get('rate'), { tryNow: autoplay });
  const canvas = document.getElementById('frame');
  const background = document.getElementById('background').value;
  engine.start(context.sampleRate, Math.max(1, canvas.clientWidth), Math.max(1, canvas.clientHeight), background);

  const page = { engine, takeLive: true };
  // Every piece the tap hands over goes to the engine, unless a test holds it.
  const onPiece = (first, left, right) => {
    if (page.takeLive) engine.take(first, left, right);
  };
  const sound = await Sound.open(context, onPiece, engine.lookAhead);
  sound.whyHeldBack = whyHeldBack;
  const loop = new FrameLoop(canvas, engine, sound);
  Object.assign(page, { sound, loop });

  const sizes = [...document.getElementById('size').options].map((option) => option.value);
  const size = params.get('size') ?? (sizes.includes(remembered.size) ? remembered.size : null);
  if (size && (size === 'fit' || parseSize(size))) {
    document.getElementById('size').value = size;
    loop.setSizeMode(size);
  }
  loop.applySize();

  const demoWav = engine.demoWav();
  const demoUrl = URL.createObjectURL(new Blob([demoWav], { type: 'audio/wav' }));
  page.useDemo = async (play) => {
    await sound.useMedia(demoUrl, 'the demo track', { loop: true });
    page.list = { files: [], index: -1 };
    if (play) await page.controls.play();
  };
  if (typeof remembered.volume === 'number') sound.setVolume(remembered.volume);

  // The files chosen or dropped together are the play list, in their order.
  // A file is tried on an element of its own first, so one that is not sound
  // is refused in one line and the sound playing goes on.
  page.list = { files: [], index: -1 };
  const playAt = async (files, index) => {
    const file = files[index];
    if (file.size === 0) throw new PageError(`'${file.name}' is empty: there is no sound in it.`);
    if (await emptyWav(file)) throw new PageError(`'${file.name}' holds no sound.`);
    const url = URL.createObjectURL(file);
    try {
      await checkSound(url, file.name);
      await sound.useMedia(url, file.name);
    } catch (error) {
      URL.revokeObjectURL(url);
      throw error;
    }
    if (page.fileUrl) URL.revokeObjectURL(page.fileUrl);
    page.fileUrl = url;
    page.list = { files, index };
    await page.controls.play();
  };
  // From `index` on by `step`, the first file that plays; the refusals told in one line.
  const playFrom = async (files, index, step) => {
    const refused = [];
    for (let i = index; i >= 0 && i < files.length; i += step) {
      try {
        await playAt(files, i);
        if (refused.length) page.controls.say(`${refused.join(' ')} Playing ${files[i].name}.`, 'error');
        return true;
      } catch (error) {
        if (!(error instanceof PageError)) throw error;
        refused.push(error.message);
      }
    }
    if (refused.length) throw new PageError(refused.length === 1 ? refused[0] : `None of the ${refused.length} files plays here: ${refused.join(' ')}`);
    return false;
  };
  page.useFiles = (files) => playFrom([...files], 0, +1);
  page.useFile = (file) => page.useFiles([file]);
  // The next or previous file of the list; at its ends it stays where it is.
  page.step = async (step) => {
    const { files, index } = page.list;
    if (sound.kind !== 'media' || index < 0 || !files[index + step]) return false;
    return playFrom(files, index + step, step);
  };
  // The demo is named at once, before the controls answer, so a play pressed
  // while it loads says what it waits for.
  const demoLoaded = page.useDemo(false);
  page.controls = new Controls(page);
  installTestHook(page);

  await demoLoaded;
  loop.start();
  // Autoplay yields to whatever the visitor chose since the page began.
  const choices = page.controls.choices;
  const unchosen = () => page.controls.choices === choices;
  const playDemo = async () => {
    await page.controls.act(() => page.controls.play());
    if (note) page.controls.say(note, 'error');
  };
  if (autoplay && (await sound.resume())) {
    if (unchosen()) await playDemo();
  } else {
    showStill(page, demoWav, kStillSeconds);
    // A visitor quicker than the still has had the line about what they did.
    const hint = 'Press play (or space) to hear the demo, or open a file, the microphone or a tab.';
    if (!unchosen()) {
      if (note) page.controls.say(note, 'error');
    } else if (note) {
      page.controls.say(`${note} ${hint}`, 'error');
    } else {
      page.controls.say(hint);
    }
    // A browser's first audio context may take seconds to start (Firefox's,
    // through PulseAudio, up to about 3 s), longer than the still waits: the
    // resume() asked for goes on, and once the context runs the demo starts
    // as autoplay would have, unless the visitor has chosen something since.
    if (autoplay) {
      const onState = () => {
        if (!sound.running) return;
        context.removeEventListener('statechange', onState);
        if (unchosen()) playDemo();
      };
      context.addEventListener('statechange', onState);
      onState();
    }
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
