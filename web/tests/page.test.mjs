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

test(`${browserName}: keys: space pauses and plays, arrows seek 5 s, b the background, h the keys`, async () => {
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

  const helpShown = () => page.$eval('#help', (help) => !help.hidden);
  assert.equal(await helpShown(), false);
  await page.keyboard.press('h');
  assert.equal(await helpShown(), true);
  await page.keyboard.press('h');
  assert.equal(await helpShown(), false);
});

test(`${browserName}: a sound file opened plays; a file that is not sound is named as such, and the demo plays after`,
  async () => {
    const { page } = opened;
    const input = await page.$('#file');
    await input.uploadFile(path.join(fixtures, 'tone.wav'));
    await waitForState(page, (s) => s.name === 'tone.wav' && !s.paused, 'tone.wav to play');
    await waitForFrames(page, 'frames of tone.wav');

    await input.uploadFile(path.join(fixtures, 'notes.txt'));
    const refused = await waitForState(page, (s) => s.messageKind === 'error', 'the message about notes.txt');
    assert.match(refused.message, /'notes\.txt' is not a sound/);
    assert.equal(refused.name, 'the demo track');
    await page.click('#play');
    await waitForFrames(page, 'the demo to play after the refusal');
    assert.deepEqual(opened.problems, []);
  });
