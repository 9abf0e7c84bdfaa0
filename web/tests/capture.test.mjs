// SPDX-License-Identifier: GPL-2.0-or-later
// Sound the page hears rather than plays: the microphone (Chromium's fake
// capture device playing a file, Firefox's fake tone), a refused microphone,
// and a tab's sound (Chromium shares a tab picked by its title; Firefox
// shares no tab audio, which the page says).
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { browserName, launchBrowser, openPage, startPulse, startServer, state, temporaryDir, waitForState,
  webDir, writeWav } from './harness.mjs';

const kToneHz = 1012.5;  // the middle of band 40, 1000 to 1025 Hz
const kToneLevel = 0.5;
let fixtures;
let server;
let pulse;

before(async () => {
  fixtures = temporaryDir('vortiga-capture-');
  const tone = Array.from({ length: 48000 * 4 },
    (_, i) => Math.round(32767 * kToneLevel * Math.sin((2 * Math.PI * kToneHz * i) / 48000)));
  writeWav(path.join(fixtures, 'tone.wav'), 48000, 1, tone);
  fs.writeFileSync(path.join(fixtures, 'tone-tab.html'),
    '<!doctype html><title>Vortiga tone tab</title><p>A tone plays here.</p>' +
    '<audio src="tone.wav" loop autoplay></audio>');
  server = await startServer(webDir, fixtures);
  pulse = await startPulse();
});

after(async () => {
  pulse?.stop();
  await server?.close();
  if (fixtures) fs.rmSync(fixtures, { recursive: true, force: true });
});

async function withPage(options, body) {
  const browser = await launchBrowser({ pulse, ...options });
  try {
    const opened = await openPage(browser, `${server.origin}/index.html`);
    await body(opened, browser);
  } finally {
    await browser.close();
  }
}

// Frames of a stream are being drawn, and the last one's snapshot.
async function streamFrames(page) {
  const first = (await waitForState(page, (s) => s.kind === 'stream' && s.lastFirst > 0, 'a frame of the stream'))
    .lastFirst;
  await waitForState(page, (s) => s.lastFirst > first + 4800, 'the stream\'s frames to move on');
  return Buffer.from(await page.evaluate(() => window.vortigaTest.lastSnapshot()), 'base64');
}

function peak(snapshot) {
  let most = 0;
  for (let k = 0; k < 512; ++k) most = Math.max(most, Math.abs(snapshot.readInt16LE(4 + 2 * k)));
  return most / 32768;
}

const microphoneOptions = browserName === 'firefox'
  ? {}  // media.navigator.streams.fake: a tone of Firefox's own
  : { extraArgs: ['--use-fake-ui-for-media-stream', '--use-fake-device-for-media-stream'] };

test(`${browserName}: the microphone's sound is drawn`, async () => {
  const options = browserName === 'firefox' ? microphoneOptions : {
    extraArgs: [...microphoneOptions.extraArgs, `--use-file-for-fake-audio-capture=${path.join(fixtures, 'tone.wav')}`],
  };
  await withPage(options, async ({ page, problems }) => {
    await page.click('#mic');
    const snapshot = await streamFrames(page);
    assert.equal((await state(page)).name, 'microphone');
    if (browserName === 'firefox') {
      assert.ok(peak(snapshot) > 0.01, `the fake microphone's tone is silent here (peak ${peak(snapshot)})`);
    } else {
      // The file's tone at half scale, loudest in its band of channel 1.
      assert.ok(Math.abs(peak(snapshot) - kToneLevel) < 0.05, `peak ${peak(snapshot)}, not ${kToneLevel}`);
      const spectrum = [...snapshot.subarray(1028, 1028 + 256)];
      assert.equal(spectrum.indexOf(Math.max(...spectrum)), Math.floor(kToneHz / 25));
    }
    // Space holds the picture and says so; again, and the stream is shown again.
    await page.focus('#play');
    await page.keyboard.press(' ');
    const paused = await waitForState(page, (s) => s.paused && s.play.text === 'Play', 'space to pause the microphone');
    assert.equal(paused.message, 'Paused.');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await state(page)).lastFirst, paused.lastFirst, 'the microphone\'s frames went on while paused');
    await page.keyboard.press(' ');
    const shown = await waitForState(page, (s) => !s.paused && s.play.text === 'Pause', 'space to show the microphone again');
    assert.equal(shown.message, 'Showing the microphone.');
    await waitForState(page, (s) => s.lastFirst > paused.lastFirst + 4800, 'the microphone\'s frames to go on');
    assert.deepEqual(problems, []);
  });
});

test(`${browserName}: a refused microphone is said so, and the demo plays after`, async () => {
  // Refused by the profile's setting in Firefox, and by the site's permission in Chromium.
  const options = browserName === 'firefox'
    ? { extraPrefs: { 'media.navigator.permission.disabled': false, 'permissions.default.microphone': 2 } }
    : { extraArgs: ['--use-fake-device-for-media-stream'] };
  await withPage(options, async ({ page, problems }, browser) => {
    if (browserName !== 'firefox') {
      await browser.defaultBrowserContext().setPermission(server.origin,
        { permission: { name: 'microphone' }, state: 'denied' });
    }
    await page.click('#mic');
    const refused = await waitForState(page, (s) => s.messageKind === 'error', 'the message about the microphone');
    assert.match(refused.message, /microphone was refused/);
    await page.click('#demo');
    const before = (await state(page)).lastFirst;
    await waitForState(page, (s) => s.name === 'the demo track' && s.lastFirst > before + 4800,
      'the demo to play after the refusal');
    assert.deepEqual(problems, []);
  });
});

test(`${browserName}: tab audio: shared where the browser offers it, and said so where not`, async () => {
  const options = browserName === 'firefox'
    ? {}
    : { extraArgs: ['--auto-select-tab-capture-source-by-title=Vortiga tone tab'] };
  await withPage(options, async ({ page, problems }, browser) => {
    if (browserName === 'firefox') {
      await page.click('#tab');
      const refused = await waitForState(page, (s) => s.messageKind === 'error', 'the message about tab audio');
      assert.match(refused.message, /no tab audio/);
      const before = (await state(page)).lastFirst;
      await waitForState(page, (s) => s.name === 'the demo track' && s.lastFirst > before + 4800,
        'the demo to go on after the refusal');
    } else {
      const tab = await browser.newPage();
      await tab.goto(`${server.origin}/fixtures/tone-tab.html`);
      await page.bringToFront();
      await page.click('#tab');
      // Sharing brings the shared tab to the front, and a hidden page draws nothing.
      await waitForState(page, (s) => s.kind === 'stream', 'the tab to be shared');
      await page.bringToFront();
      await streamFrames(page);
      assert.equal((await state(page)).name, 'tab audio');
    }
    assert.deepEqual(problems, []);
  });
});
