// SPDX-License-Identifier: GPL-2.0-or-later
// The page as a visitor meets it, in the browser under test: it loads from
// its own folder alone and without a console error, plays the demo at once,
// answers its keys, plays a file that is sound and says so of one that is
// not, and stays usable after every refusal.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { browserName, launchBrowser, openPage, startPulse, startServer, state, temporaryDir, tool, waitForState,
  webDir, writeWav } from './harness.mjs';

let fixtures;
let server;
let pulse;
let browser;
let opened;

before(async () => {
  fixtures = temporaryDir('vortiga-page-');
  fs.writeFileSync(path.join(fixtures, 'notes.txt'), 'These are words, not sound.\n'.repeat(200));
  const tone = Array.from({ length: 3 * 44100 * 2 }, (_, i) => Math.round(12000 * Math.sin((i >> 1) * 0.0713)));
  writeWav(path.join(fixtures, 'tone.wav'), 44100, 2, tone);
  writeWav(path.join(fixtures, 'short.wav'), 44100, 2, tone.slice(0, 44100));
  writeWav(path.join(fixtures, 'header-only.wav'), 44100, 2, []);
  fs.writeFileSync(path.join(fixtures, 'empty.wav'), '');
  tool('demo-track', '--out', path.join(fixtures, 'demo.wav'));
  server = await startServer(webDir, fixtures);
  pulse = await startPulse();
  browser = await launchBrowser({ pulse });
  opened = await openPage(browser, `${server.origin}/index.html`);
});

after(async () => {
  await browser?.close();
  pulse?.stop();
  await server?.close();
  if (fixtures) fs.rmSync(fixtures, { recursive: true, force: true });
});

// Frames are being drawn: the first sample shown moves on.
async function waitForFrames(page, what) {
  const before = (await state(page)).lastFirst;
  return waitForState(page, (s) => s.lastFirst > before + 4800 && !s.paused, what);
}

async function canvasLit(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('frame');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) return true;
    return false;
  });
}

test(`${browserName}: the page loads from its own folder, without a console error, and plays the demo`, async () => {
  const { page, problems, requests } = opened;
  await waitForFrames(page, 'the demo to play');
  const shown = await state(page);
  assert.equal(shown.kind, 'media');
  assert.equal(shown.name, 'the demo track');
  assert.ok(await canvasLit(page), 'the canvas is black while the demo plays');
  assert.deepEqual(problems, []);
  // blob: and data: URLs are the page's own memory, not the network.
  const outside = requests.filter((url) => !/^(blob|data):/.test(url) && !url.startsWith(`${server.origin}/`));
  assert.deepEqual(outside, [], 'requests left the page\'s folder');
  for (const file of server.requests) {
    assert.ok(fs.existsSync(path.join(webDir, file === '/' ? 'index.html' : file)), `${file} is not in build/web`);
  }
});

test(`${browserName}: the demo the page plays is the tool's demo track, byte for byte`, async () => {
  const wav = Buffer.from(await opened.page.evaluate(() => window.vortigaTest.demoWav()), 'base64');
  assert.ok(wav.equals(fs.readFileSync(path.join(fixtures, 'demo.wav'))));
});

test(`${browserName}: keys: space pauses and plays, arrows seek 5 s, b the background, f fullscreen, h the keys`, async () => {
  const { page } = opened;
  await page.focus('#play');
  await waitForFrames(page, 'the demo to play');
  await page.keyboard.press(' ');
  const paused = await waitForState(page, (s) => s.paused, 'space to pause');
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal((await state(page)).lastFirst, paused.lastFirst, 'frames went on while paused');
  await page.keyboard.press(' ');
  await waitForFrames(page, 'space to play again');

  const before = (await state(page)).position;
  await page.keyboard.press('ArrowRight');
  const after = (await state(page)).position;
  assert.ok(after - before > 4.5 && after - before < 6, `ArrowRight went from ${before} to ${after} s`);
  await page.keyboard.press('ArrowLeft');
  const back = (await state(page)).position;
  assert.ok(after - back > 4 && after - back < 6, `ArrowLeft went from ${after} to ${back} s`);

  const background = () => page.$eval('#background', (select) => select.value);
  assert.equal(await background(), 'fade');
  await page.keyboard.press('b');
  assert.equal(await background(), 'keep');
  await page.keyboard.press('b');
  assert.equal(await background(), 'clear');
  await page.keyboard.press('b');
  assert.equal(await background(), 'fade');

  const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'stage', { timeout: 5000 });
  await page.keyboard.press('f');
  await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
  assert.equal(await fullscreen(), null);

  const helpShown = () => page.$eval('#help', (help) => !help.hidden);
  assert.equal(await helpShown(), false);
  await page.keyboard.press('h');
  assert.equal(await helpShown(), true);
  await page.keyboard.press('h');
  assert.equal(await helpShown(), false);
});

test(`${browserName}: a sound file opened plays; one that is not sound, or holds none, is refused in one line ` +
  'and the sound goes on', async () => {
  const { page } = opened;
  const input = await page.$('#file');
  await input.uploadFile(path.join(fixtures, 'tone.wav'));
  await waitForState(page, (s) => s.name === 'tone.wav' && !s.paused, 'tone.wav to play');
  await waitForFrames(page, 'frames of tone.wav');

  for (const [file, says] of [['notes.txt', /^'notes\.txt' is not a sound this browser can play\.$/],
    ['empty.wav', /^'empty\.wav' is empty: there is no sound in it\.$/],
    ['header-only.wav', /^'header-only\.wav' (holds no sound|is not a sound this browser can play)\.$/]]) {
    await page.evaluate(() => window.vortigaTest.say(''));
    await input.uploadFile(path.join(fixtures, file));
    const refused = await waitForState(page, (s) => s.messageKind === 'error', `the message about ${file}`);
    assert.match(refused.message, says);
    assert.equal(refused.name, 'tone.wav', `${file} took the place of the sound playing`);
    await waitForFrames(page, `tone.wav going on after ${file}`);
  }
  assert.deepEqual(opened.problems, []);
});

test(`${browserName}: files chosen together are a play list: n and p, the buttons, and the next at the end`,
  async () => {
    const { page } = opened;
    await (await page.$('#file')).uploadFile(...['short.wav', 'notes.txt', 'tone.wav'].map((f) => path.join(fixtures, f)));
    await waitForState(page, (s) => s.listLength === 3 && s.listIndex === 0 && s.name === 'short.wav', 'the list to start');
    assert.match(await page.$eval('#source', (e) => e.textContent), /^1\/3 {2}short\.wav$/);
    // short.wav ends, notes.txt is passed over with a line, tone.wav plays.
    const next = await waitForState(page, (s) => s.name === 'tone.wav' && s.listIndex === 2, 'the list to go on', 20000);
    assert.match(next.message, /'notes\.txt' is not a sound/);
    assert.match(await page.$eval('#source', (e) => e.textContent), /^3\/3 {2}tone\.wav$/);
    assert.equal(await page.$eval('#next', (b) => b.disabled), true, 'nothing after the last');
    await page.focus('#play');
    await page.keyboard.press('n');  // the last file stays
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await state(page)).name, 'tone.wav');
    await page.keyboard.press('p');  // back past notes.txt
    await waitForState(page, (s) => s.name === 'short.wav' && s.listIndex === 0, 'p to the first file');
    await page.click('#next');
    await waitForState(page, (s) => s.name === 'tone.wav', 'Next past notes.txt');
  });

test(`${browserName}: the volume: its slider and the arrow keys, for the speakers alone`, async () => {
  const { page } = opened;
  await page.focus('#play');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  let shown = await waitForState(page, (s) => Math.abs(s.volume - 0.9) < 1e-6, 'the volume at 90 %');
  assert.match(shown.message, /Volume 90 %/);
  await page.$eval('#volume', (slider) => {
    slider.value = '0.25';
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  });
  shown = await waitForState(page, (s) => Math.abs(s.volume - 0.25) < 1e-6, 'the slider at 25 %');
  await waitForFrames(page, 'frames at any volume');
  await page.keyboard.press('ArrowUp');
  await waitForState(page, (s) => Math.abs(s.volume - 0.3) < 1e-6, 'the volume at 30 %');
});

test(`${browserName}: the volume, the background and the size are remembered for the next visit`, async () => {
  const first = await openPage(browser, `${server.origin}/index.html`);
  try {
    await first.page.select('#background', 'keep');
    await first.page.select('#size', '640x480');
    await first.page.$eval('#volume', (slider) => {
      slider.value = '0.4';
      slider.dispatchEvent(new Event('input', { bubbles: true }));
    });
  } finally {
    await first.page.close();
  }
  const again = await openPage(browser, `${server.origin}/index.html`);
  try {
    assert.equal(await again.page.$eval('#background', (s) => s.value), 'keep');
    assert.equal(await again.page.$eval('#size', (s) => s.value), '640x480');
    assert.deepEqual(await again.page.$eval('#frame', (c) => [c.width, c.height]), [640, 480]);
    assert.ok(Math.abs((await state(again.page)).volume - 0.4) < 1e-6);
    // The address wins; damaged settings are passed over.
    await again.page.evaluate(() => localStorage.setItem('vortiga.settings', '{"background": "dim", "size": 7'));
  } finally {
    await again.page.close();
  }
  const third = await openPage(browser, `${server.origin}/index.html?size=1280x720`);
  try {
    assert.deepEqual(await third.page.$eval('#frame', (c) => [c.width, c.height]), [1280, 720]);
    assert.equal(await third.page.$eval('#background', (s) => s.value), 'fade');
    assert.deepEqual(third.problems, []);
    await third.page.evaluate(() => localStorage.removeItem('vortiga.settings'));
  } finally {
    await third.page.close();
  }
});

// Whether this browser plays sound at `rate`, asked of a context of its own
// in `page`: it is built, and its time moves on within 10 s. Firefox builds
// contexts at rates its sound server cannot play, which never start.
async function browserPlays(page, rate) {
  return page.evaluate(async (rate) => {
    let context;
    try {
      context = new AudioContext({ sampleRate: rate });
    } catch {
      return false;
    }
    context.resume().catch(() => {});
    const until = performance.now() + 10000;
    while (context.currentTime === 0 && performance.now() < until) await new Promise((resolve) => setTimeout(resolve, 50));
    const plays = context.currentTime > 0;
    context.close().catch(() => {});
    return plays;
  }, rate);
}

// The rate of a context the browser makes at its own, which follows its sound server's.
function ownRate(page) {
  return page.evaluate(() => {
    const context = new AudioContext();
    context.close();
    return context.sampleRate;
  });
}

// `?rate=`: the rate asked for where the browser plays it; else the
// browser's own and one line saying so; the page plays and shows frames
// whatever the address holds. `plays`: whether the browser plays the rate
// (true, false, or null to ask it: the top of the range is the browser's
// and its sound server's to say).
const kRates = [
  ['rate=22050', 22050, true],
  ['rate=3000', 3000, true],  // the least AudioContext takes
  ['rate=768000', 768000, null],  // the most it takes; Firefox plays 387 kHz at most through PulseAudio
  ['rate=2999', 2999, false],
  ['rate=768001', 768001, false],
  ['rate=0', 0, false],
  ['rate=', null, null],  // no rate asked: the browser's own, said nowhere
  ['rate=abc', NaN, false],
  ['rate=-48000', NaN, false],
  ['rate=44100.5', NaN, false],
  ['rate=0x1F40', NaN, false],
  ['rate=4.8e4', NaN, false],
];

test(`${browserName}: ?rate= plays at the rate where the browser plays it, else at its own, said in one line`, async () => {
  for (const [query, rate, known] of kRates) {
    const plays = known ?? (rate === null ? null : await browserPlays(opened.page, rate));
    const own = await ownRate(opened.page);
    const { page, problems } = await openPage(browser, `${server.origin}/index.html?${query}`);
    try {
      const shown = await waitForFrames(page, `the demo to play with ?${query}`);
      assert.equal(shown.message.split('\n').length, 1, `?${query}: ${shown.message}`);
      if (rate === null) {
        assert.equal(shown.rate, own, `?${query}`);
        assert.equal(shown.messageKind, 'status', `?${query}: ${shown.message}`);
      } else if (plays) {
        assert.equal(shown.rate, rate, `?${query}`);
        assert.equal(shown.messageKind, 'status', `?${query}: ${shown.message}`);
      } else {
        assert.equal(shown.rate, own, `?${query}`);
        assert.equal(shown.messageKind, 'error', `?${query}`);
        assert.match(shown.message, Number.isNaN(rate)
          ? new RegExp(`^\\?rate=${query.slice(5).replace(/[.+]/g, '\\$&')} is not a sample rate in hertz: playing at the browser's own ${own} Hz\\.$`)
          : new RegExp(`^This browser cannot play sound at ${rate} Hz: playing at its own ${own} Hz\\.$`));
      }
      assert.ok(await canvasLit(page), `?${query}: the canvas is black`);
      assert.deepEqual(problems, [], `?${query}`);
    } finally {
      await page.close();
    }
  }
});

// Where the page waits for a click, the rate is tried at play: a refused one
// is said in one line, and the page goes on answering.
test(`${browserName}: ?rate= where sound waits for a click: tried at play, a refused rate said in one line`, async () => {
  for (const rate of [768000, 2999]) {
    const plays = await browserPlays(opened.page, rate);
    const own = await ownRate(opened.page);
    const { page, problems } = await openPage(browser, `${server.origin}/index.html?rate=${rate}&autoplay=no`);
    try {
      const waiting = await state(page);
      assert.equal(waiting.paused, true);
      assert.match(waiting.message, /Press play/);
      await page.focus('#play');
      await page.keyboard.press(' ');
      if (plays) {
        const shown = await waitForFrames(page, `the demo to play at ${rate} Hz after space`);
        assert.equal(shown.rate, rate);
      } else if (waiting.rate !== rate) {
        // Refused as the context is built: the browser's own rate from the start.
        assert.equal(waiting.rate, own);
        assert.match(waiting.message, new RegExp(`^This browser cannot play sound at ${rate} Hz: playing at its own ${own} Hz\\. Press play`));
        const shown = await waitForFrames(page, 'the demo to play at the browser\'s own rate after space');
        assert.equal(shown.rate, own);
      } else {
        // Built, and never started.
        const refused = await waitForState(page, (s) => s.messageKind === 'error', `the line about ${rate} Hz`, 20000);
        assert.equal(refused.message,
          `This browser cannot play sound at ${rate} Hz: open the page without ?rate= to play at its own ${own} Hz.`);
        assert.equal(refused.running, false);
        assert.deepEqual([refused.play.text, refused.play.pressed, refused.play.state], ['Play', 'false', ''],
          'the page still waits for a rate it cannot play');
        await page.keyboard.press('h');
        assert.equal(await page.$eval('#help', (help) => !help.hidden), true, 'the page stopped answering its keys');
      }
    } finally {
      await page.close();
    }
    assert.deepEqual(problems, []);
  }
});

// Where it cannot start, it says why in one line, and how to serve it.
test(`${browserName}: from a file, or over plain http from elsewhere, the page says why it cannot start`, async () => {
  const insecure = await startServer(webDir, null, '192.0.2.2');
  try {
    for (const [url, says] of [[`file://${path.join(webDir, 'index.html')}`, /cannot start from a file.*make serve.*http:\/\/localhost:8000\//],
      [`${insecure.origin}/index.html`, /cannot start at http:\/\/192\.0\.2\.2:\d+: .*https.*localhost/]]) {
      const page = await browser.newPage();
      try {
        await page.goto(url);
        await page.waitForFunction(() => document.body.dataset.ready === 'failed', { timeout: 15000 });
        const message = await page.$eval('#message', (m) => m.textContent);
        assert.match(message, says);
        assert.equal(message.split('\n').length, 1);
      } finally {
        await page.close();
      }
    }
  } finally {
    await insecure.close();
  }
});

// Two hours of 8 kHz sound, 115 MB as 16-bit samples and 460 MB as the
// floats a whole decode would make: it plays from its end at once, and the
// page's memory stays that of a short file.
function writeTwoHours(file) {
  const rate = 8000;
  const second = Buffer.alloc(rate * 2);
  for (let i = 0; i < rate; ++i) second.writeInt16LE(Math.round(9000 * Math.sin((2 * Math.PI * 440 * i) / rate)), 2 * i);
  const header = Buffer.alloc(44);
  const dataBytes = 7200 * second.length;
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + dataBytes, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(dataBytes, 40);
  const out = fs.openSync(file, 'w');
  fs.writeSync(out, header);
  for (let s = 0; s < 7200; ++s) fs.writeSync(out, second);
  fs.closeSync(out);
}

test(`${browserName}: a two-hour file plays from near its end without being decoded whole`, async () => {
  const { page } = opened;
  const file = path.join(fixtures, 'two-hours.wav');
  writeTwoHours(file);
  await (await page.$('#file')).uploadFile(file);
  const playing = await waitForState(page, (s) => s.name === 'two-hours.wav' && !s.paused && s.duration > 0,
    'the two-hour file to play');
  assert.equal(Math.round(playing.duration), 7200);
  await page.$eval('#seek', (seek) => {
    seek.value = '7190';
    seek.dispatchEvent(new Event('input', { bubbles: true }));
    seek.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await waitForState(page, (s) => s.position > 7190 && s.position < 7200, 'the seek to 1:59:50');
  await waitForFrames(page, 'frames near the end of the file');
  const shown = await waitForState(page, (s) => /^1:59:5\d \/ 2:00:00$/.test(s.time), 'the time shown near the end');
  assert.ok(shown.wasmBytes < 64 * 2 ** 20, `the engine holds ${shown.wasmBytes} bytes`);
  if (shown.jsHeapBytes !== null) assert.ok(shown.jsHeapBytes < 64 * 2 ** 20, `the page's heap is ${shown.jsHeapBytes} bytes`);
  fs.rmSync(file);
});

// Browsers driven by a test make sound without a click whatever their
// settings say, so the page's own switch stands in for one that will not.
test(`${browserName}: where sound waits for a click, a still of the demo, kept through a new size; space plays`,
  async () => {
    const { page, problems } = await openPage(browser, `${server.origin}/index.html?autoplay=no`);
    try {
      const waiting = await state(page);
      assert.equal(waiting.paused, true);
      assert.match(waiting.message, /Press play/);
      assert.ok(await canvasLit(page), 'no still of the demo');
      await page.select('#size', '640x480');
      assert.deepEqual(await page.$eval('#frame', (canvas) => [canvas.width, canvas.height]), [640, 480]);
      assert.ok(await canvasLit(page), 'the still went with the new size');
      await page.keyboard.press(' ');
      await waitForFrames(page, 'the demo to play after space');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

// A browser's first audio context may take seconds to start (Firefox's,
// through PulseAudio, up to about 3 s), longer than the page waits before
// its still. Made deterministic here: every AudioContext is built suspended,
// and each resume() starts it `ms` after it is asked.
function startLate(page, ms) {
  return page.evaluateOnNewDocument((ms) => {
    const Original = window.AudioContext;
    const { resume, suspend } = Original.prototype;
    window.AudioContext = class extends Original {
      constructor(...args) {
        super(...args);
        suspend.call(this).catch(() => {});
      }
    };
    Original.prototype.resume = function () {
      return new Promise((resolve) => setTimeout(resolve, ms)).then(() => resume.call(this));
    };
  }, ms);
}

test(`${browserName}: an audio context that starts late: the still at once, then the demo plays with no key pressed`,
  async () => {
    const { page, problems } = await openPage(browser, `${server.origin}/index.html`,
      { beforeLoad: (page) => startLate(page, 2500) });
    try {
      const waiting = await state(page);
      assert.equal(waiting.running, false, 'the context was not held back');
      assert.equal(waiting.paused, true);
      assert.match(waiting.message, /^Press play/);
      assert.ok(await canvasLit(page), 'no still of the demo');
      const shown = await waitForFrames(page, 'the demo to play once the context starts');
      assert.equal(shown.name, 'the demo track');
      assert.equal(shown.message, 'Playing the demo track.');
      assert.equal(shown.messageKind, 'status');
      assert.equal(await page.$eval('#play', (button) => button.textContent), 'Pause');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });

// What the visitor does while the browser still holds the sound back stands,
// and the late start plays nothing of its own over it. Play pressed means
// "as soon as sound may start": the play control shows it pressed and
// waiting, the line under the controls says so, and the sound and its
// picture start the moment the context does, from where the visitor put
// them; pause meanwhile cancels it. `late`: how long each resume() is held
// back; `plays`: what is heard once the context starts, from `from` seconds
// (null: nothing, the page stays paused on `name`); `early`: acted before
// the page is ready, while its first resume() still waits for the still.
const press = (key) => (page) => page.keyboard.press(key);
const choose = (...files) => async (page) => (await page.$('#file')).uploadFile(...files.map((f) => path.join(fixtures, f)));
const kHeldBack = [
  { what: 'space pressed', late: 2500, acts: [press(' ')], plays: 'the demo track', from: [0, 5] },
  { what: 'space pressed before the still', late: 2500, early: true, acts: [press(' ')], plays: 'the demo track',
    from: [0, 5] },
  { what: 'the play button pressed', late: 4000, acts: [(page) => page.click('#play')], plays: 'the demo track', from: [0, 5] },
  { what: 'play pressed, then → twice', late: 4000, acts: [press(' '), press('ArrowRight'), press('ArrowRight')],
    plays: 'the demo track', from: [10, 15] },
  { what: 'play pressed, then pause', late: 2500, acts: [press(' ')], cancel: press(' '), plays: null, name: 'the demo track' },
  { what: 'a file chosen', late: 4000, acts: [choose('tone.wav')], plays: 'tone.wav', from: [0, 2.5] },
  { what: 'two files chosen', late: 4000, acts: [choose('tone.wav', 'short.wav')], plays: 'tone.wav', from: [0, 2.5],
    source: /^1\/2 {2}tone\.wav$/ },
  { what: 'a file chosen, then pause', late: 4000, acts: [choose('tone.wav')], cancel: (page) => page.click('#play'),
    plays: null, name: 'tone.wav' },
];

for (const { what, late, early = false, acts, cancel, plays, from, name = plays, source } of kHeldBack) {
  test(`${browserName}: an audio context held back ${late / 1000} s, ${what}: ` +
    (plays ? `${plays} plays as soon as the context starts` : 'nothing plays when it starts'), async () => {
    const actAll = async (page) => {
      assert.equal((await state(page)).running, false, 'the context was not held back');
      await page.focus('#play');
      for (const act of acts) await act(page);
    };
    const beforeReady = early ? async (page) => {
      await page.waitForFunction(() => window.vortigaTest, { timeout: 30000 });
      await actAll(page);
      assert.equal(await page.evaluate(() => document.body.dataset.ready), undefined, 'the page was ready before the key');
    } : null;
    const { page, problems } = await openPage(browser, `${server.origin}/index.html`,
      { beforeLoad: (page) => startLate(page, late), beforeReady });
    try {
      if (!early) await actAll(page);
      const waiting = await waitForState(page, (s) => s.name === name && s.play.state === 'waiting', 'the page to wait');
      assert.equal(waiting.running, false, 'the context started before the page was seen waiting');
      assert.equal(waiting.paused, true);
      assert.deepEqual([waiting.play.text, waiting.play.pressed], ['Pause', 'true']);
      assert.equal(waiting.messageKind, 'waiting');
      assert.equal(waiting.message, `The browser holds the sound back for now: ${name} plays as soon as it lets it.`);
      if (source) assert.match(await page.$eval('#source', (e) => e.textContent), source);
      if (cancel) {
        await cancel(page);
        const cancelled = await state(page);
        assert.equal(cancelled.running, false, 'the context started before pause was pressed');
        assert.deepEqual([cancelled.play.text, cancelled.play.pressed, cancelled.play.state], ['Play', 'false', '']);
        assert.equal(cancelled.message, 'Paused.');
      }
      const before = await state(page);
      await waitForState(page, (s) => s.running, 'the context to start late');
      if (plays) {
        const playing = await waitForFrames(page, `${plays} to play once the context starts`);
        assert.equal(playing.name, plays);
        assert.ok(playing.position >= from[0] && playing.position < from[1], `${plays} played from ${playing.position} s`);
        assert.deepEqual([playing.play.text, playing.play.pressed, playing.play.state], ['Pause', 'true', '']);
        assert.equal(playing.message, `Playing ${plays}.`);
        assert.equal(playing.messageKind, 'status');
        await waitForState(page, (s) => s.position > playing.position + 0.2 && s.running, `${plays} to move on`);
        if (source) assert.match(await page.$eval('#source', (e) => e.textContent), source);
      } else {
        await new Promise((resolve) => setTimeout(resolve, 1000));
        const after = await state(page);
        assert.equal(after.paused, true, `the late start played ${after.name}`);
        assert.equal(after.name, name);
        assert.equal(after.lastFirst, before.lastFirst, 'the picture moved while paused');
        assert.equal(after.message, before.message);
        assert.deepEqual([after.play.text, after.play.pressed, after.play.state], ['Play', 'false', '']);
        // The visitor's next press plays, as ever.
        await page.keyboard.press(' ');
        const again = await waitForFrames(page, 'space to play once the context runs');
        assert.equal(again.name, name);
      }
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}

// The line under the controls says paused whichever way the sound was paused,
// and what plays whichever way it plays again. `start`: what plays first (the
// demo when null); `pause`: null where the file's own end pauses it.
const click = (selector) => (page) => page.click(selector);
const byTheBrowser = (action) => (page) => page.evaluate((action) => window.vortigaTest.media(action), action);
const kPauses = [
  { what: 'the play button, then the play button', pause: click('#play'), resume: click('#play') },
  { what: 'space, then space', pause: press(' '), resume: press(' ') },
  { what: 'the play button, then space', pause: click('#play'), resume: press(' ') },
  { what: 'the browser itself (its media keys), then the browser', pause: byTheBrowser('pause'),
    resume: byTheBrowser('play') },
  { what: 'the browser itself, then the play button', pause: byTheBrowser('pause'), resume: click('#play') },
  { what: 'the end of the last file, then space', start: choose('tone.wav'), pause: null, resume: press(' '),
    name: 'tone.wav' },
];

for (const { what, start, pause, resume, name = 'the demo track' } of kPauses) {
  test(`${browserName}: paused by ${what}: the line says so, and names what plays again`, async () => {
    const { page, problems } = await openPage(browser, `${server.origin}/index.html`);
    try {
      if (start) await start(page);
      await waitForState(page, (s) => s.name === name && !s.paused, `${name} to play`);
      await waitForFrames(page, `frames of ${name}`);
      await page.focus('#play');
      if (pause) await pause(page);
      const paused = await waitForState(page, (s) => s.paused && s.play.text === 'Play', 'the pause', 20000);
      assert.equal(paused.message, 'Paused.');
      assert.equal(paused.messageKind, 'status');
      await new Promise((resolve) => setTimeout(resolve, 300));
      assert.equal((await state(page)).message, 'Paused.', 'the line changed while paused');
      await resume(page);
      const playing = await waitForState(page, (s) => !s.paused && s.play.text === 'Pause', 'the resume');
      assert.equal(playing.message, `Playing ${name}.`);
      await waitForFrames(page, 'frames after the resume');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}

// In the fit size, the canvas's own size is the engine's, its box in device
// pixels. The engine starts at the box in CSS pixels, at a device pixel
// ratio of 1 already the size wanted: the page's own layout grows its line
// under the controls once it says something, and so resizes the canvas, but
// a canvas whose box the surrounding layout fixes never changes size.
const kFitBoxes = [
  { what: 'the page as it comes, 1280x800', width: 1280, height: 800 },
  { what: 'the page as it comes, 801x603', width: 801, height: 603 },
  { what: 'a canvas box of 640x360 CSS pixels', box: [640, 360] },
  { what: 'a canvas box of 333x217 CSS pixels', box: [333, 217] },
];

for (const { what, width = 1280, height = 800, box } of kFitBoxes) {
  test(`${browserName}: in the fit size the canvas has the engine's size, its box in device pixels: ${what}`, async () => {
    const fixBox = box ? (page) => page.evaluateOnNewDocument((box) => {
      document.addEventListener('readystatechange', () => {
        if (document.readyState !== 'interactive') return;
        const style = document.createElement('style');
        style.textContent = `#frame { width: ${box[0]}px !important; height: ${box[1]}px !important; }`;
        document.head.append(style);
      });
    }, box) : null;
    const { page, problems } = await openPage(browser, `${server.origin}/index.html?size=fit`,
      { width, height, beforeLoad: fixBox });
    try {
      await waitForFrames(page, 'frames');
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('frame');
        const report = window.vortigaTest.report();
        return { canvas: [canvas.width, canvas.height], engine: [report.width, report.height],
          box: [canvas.clientWidth * devicePixelRatio, canvas.clientHeight * devicePixelRatio] };
      });
      assert.deepEqual(shown.canvas, shown.engine, 'the canvas is not the engine\'s size');
      for (const axis of [0, 1]) assert.ok(Math.abs(shown.canvas[axis] - shown.box[axis]) <= 1, JSON.stringify(shown));
      if (box) assert.deepEqual(shown.box, box, 'the box was not fixed');
      assert.ok(await canvasLit(page), 'the canvas is black');
      assert.deepEqual(problems, []);
    } finally {
      await page.close();
    }
  });
}
