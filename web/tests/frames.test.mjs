// SPDX-License-Identifier: GPL-2.0-or-later
// The page's frames against `vortiga render`'s, byte for byte: for a 48 kHz
// 16-bit WAV, the frame the page draws for sample position p from a cleared
// buffer, read back from the canvas with getImageData, is the tool's frame
// for p in red, green and blue, with alpha 255.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { browserName, launchBrowser, openPage, readPng, startPulse, startServer, temporaryDir, tool, webDir,
  writeWav } from './harness.mjs';

const kRate = 48000;
let fixtures;
let server;
let pulse;
let browser;
let page;

// A mono sound unlike the demo: a chirp under bursts of noise, loud enough to clip the rings' bytes.
function monoSamples(seconds) {
  const samples = [];
  let noise = 12345;
  for (let i = 0; i < seconds * kRate; ++i) {
    const t = i / kRate;
    noise = (noise * 1103515245 + 12345) >>> 0;
    const burst = (t * 4) % 1 < 0.1 ? ((noise >>> 16) / 32768 - 1) * 0.6 : 0;
    const chirp = 0.5 * Math.sin(2 * Math.PI * (60 * t + 400 * t * t));
    samples.push(Math.max(-32768, Math.min(32767, Math.round(32767 * (chirp + burst)))));
  }
  return samples;
}

before(async () => {
  fixtures = temporaryDir('vortiga-frames-');
  tool('demo-track', '--out', path.join(fixtures, 'demo.wav'));
  writeWav(path.join(fixtures, 'mono.wav'), kRate, 1, monoSamples(2));
  writeWav(path.join(fixtures, 'ramp.wav'), kRate, 1, Array.from({ length: 65536 }, (_, i) => i - 32768));
  server = await startServer(webDir, fixtures);
  pulse = await startPulse();
  browser = await launchBrowser({ pulse });
  ({ page } = await openPage(browser, `${server.origin}/index.html?autoplay=no`));
});

after(async () => {
  await browser?.close();
  pulse?.stop();
  await server?.close();
  if (fixtures) fs.rmSync(fixtures, { recursive: true, force: true });
});

// A sample's position as the tool reads --start: the shortest decimal that
// reads back as p / rate, which the tool rounds back to p.
const start = (p) => String(p / kRate);

const cases = [
  { file: 'demo.wav', p: 0, width: 640, height: 480, why: 'the first frame: its history is silence' },
  { file: 'demo.wav', p: 1, width: 640, height: 480, why: 'one sample in, off every block boundary' },
  { file: 'demo.wav', p: 240077, width: 640, height: 480, why: 'five seconds in, in the music' },
  { file: 'demo.wav', p: 455 * 800, width: 1280, height: 720, why: 'the README still, at 1280x720' },
  { file: 'mono.wav', p: 30001, width: 641, height: 361, why: 'mono feeds both sides, at an odd size' },
  { file: 'mono.wav', p: 95700, width: 640, height: 480, why: 'the last frame: its window runs past the end' },
];

for (const c of cases) {
  test(`${browserName}: ${c.file} at sample ${c.p}, ${c.width}x${c.height}: ${c.why}`, async () => {
    const png = path.join(fixtures, `${c.file}-${c.p}.png`);
    const snap = path.join(fixtures, `${c.file}-${c.p}.snap`);
    tool('render', path.join(fixtures, c.file), '--start', start(c.p), '--still', '0', '--background', 'clear',
      '--size', `${c.width}x${c.height}`, '-o', png, '--snapshot-out', snap, '-q');
    const expected = readPng(png);

    const snapshots = await page.evaluate(
      (url, p, width, height) => window.vortigaTest.frames(url, [p], { width, height }),
      `/fixtures/${c.file}`, c.p, c.width, c.height);
    const shown = await page.evaluate(() => window.vortigaTest.canvasRgba());
    const snapshot = Buffer.from(snapshots, 'base64');
    await page.evaluate(() => window.vortigaTest.release());

    assert.deepEqual([shown.width, shown.height], [expected.width, expected.height]);
    const rgba = Buffer.from(shown.rgba, 'base64');
    let differing = 0;
    let firstDiffering = -1;
    let opaque = true;
    for (let i = 0; i < expected.width * expected.height; ++i) {
      const same = rgba[4 * i] === expected.pixels[3 * i] && rgba[4 * i + 1] === expected.pixels[3 * i + 1] &&
        rgba[4 * i + 2] === expected.pixels[3 * i + 2];
      if (!same && differing++ === 0) firstDiffering = i;
      if (rgba[4 * i + 3] !== 255) opaque = false;
    }
    const snapshotNote = snapshot.equals(fs.readFileSync(snap))
      ? 'the snapshots are the same bytes'
      : 'the snapshots differ too';
    assert.equal(differing, 0,
      `${differing} pixels differ, the first at (${firstDiffering % expected.width}, ` +
      `${Math.floor(firstDiffering / expected.width)}); ${snapshotNote}`);
    assert.ok(opaque, 'a pixel is not opaque');
    assert.ok(expected.pixels.some((byte) => byte !== 0), 'the tool drew a black frame: no test of anything');
  });
}

// Every position's snapshot, the spectra above all, against the tool's, made
// as playback makes them, in one pass over the file: the analysis core's
// floats in WebAssembly (emscripten's libm) against glibc's, and every 16-bit
// value through the browser's decoder and back.
const sweeps = [
  { file: 'demo.wav', frames: 960000, positions: 240, why: 'music' },
  { file: 'mono.wav', frames: 96000, positions: 240, why: 'a chirp under noise, mono' },
  { file: 'ramp.wav', frames: 65536, positions: 256, step: 256, why: 'every 16-bit value once' },
];

for (const sweep of sweeps) {
  test(`${browserName}: ${sweep.file}, ${sweep.why}: the snapshots at ${sweep.positions} positions are the tool's`,
    async () => {
      const positions = Array.from({ length: sweep.positions }, (_, i) => (sweep.step
        ? i * sweep.step
        : Math.min(sweep.frames - 1, Math.floor((i * sweep.frames) / sweep.positions) + (i % 7))));
      const expected = positions.map((p) => {
        const snap = path.join(fixtures, 'sweep.snap');
        tool('render', path.join(fixtures, sweep.file), '--start', start(p), '--still', '0', '--background',
          'clear', '--size', '2x2', '-o', path.join(fixtures, 'sweep.png'), '--snapshot-out', snap, '--force', '-q');
        return fs.readFileSync(snap);
      });
      const shown = Buffer.from(await page.evaluate(
        (url, list) => window.vortigaTest.frames(url, list, { width: 2, height: 2 }),
        `/fixtures/${sweep.file}`, positions), 'base64');
      await page.evaluate(() => window.vortigaTest.release());
      for (const [i, p] of positions.entries()) {
        const actual = shown.subarray(1540 * i, 1540 * (i + 1));
        const byte = actual.findIndex((value, k) => value !== expected[i][k]);
        assert.equal(byte, -1, `the snapshot at sample ${p} differs first at byte ${byte}: ` +
          `${actual[byte]} here, ${expected[i][byte]} from the tool`);
      }
    });
}
