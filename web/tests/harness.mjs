// SPDX-License-Identifier: GPL-2.0-or-later
// What the browser tests share: a private static server for the built page,
// a private PulseAudio server (Firefox makes no sound, and so runs no audio
// context, without one), Debian's chromium or firefox-esr driven headless by
// puppeteer-core with a fresh profile, the native tool for the frames the
// page must match, and a PNG reader for the tool's pictures.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const webDir = process.env.VORTIGA_WEB_DIR || path.resolve(import.meta.dirname ?? '.', '../../build/web');
export const nativeDir = process.env.VORTIGA_NATIVE_DIR || path.resolve(import.meta.dirname ?? '.', '../../build/native');
export const browserName = process.env.VORTIGA_BROWSER || 'chromium';

export function temporaryDir(prefix) {
  return fs.mkdtempSync(path.join(process.env.TMPDIR || os.tmpdir(), prefix));
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.wav': 'audio/wav',
  '.txt': 'text/plain',
  '.png': 'image/png',
};

// Serves `root` at / and `fixtures` at /fixtures/ on a free port of
// 127.0.0.1 (a secure context, as AudioWorklet needs), or of `host`; keeps
// every path asked for.
export async function startServer(root, fixtures, host = '127.0.0.1') {
  const requests = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://localhost');
    requests.push(url.pathname);
    let file;
    if (fixtures && url.pathname.startsWith('/fixtures/')) file = path.join(fixtures, url.pathname.slice(10));
    else file = path.join(root, url.pathname === '/' ? 'index.html' : url.pathname);
    const inside = [root, fixtures].some((dir) => dir && path.resolve(file).startsWith(path.resolve(dir) + path.sep));
    if (!inside || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404, { 'content-type': 'text/plain' });
      response.end('not found');
      return;
    }
    response.writeHead(200, { 'content-type': kTypes[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, host, resolve));
  const origin = `http://${host}:${server.address().port}`;
  return { origin, requests, close: () => new Promise((resolve) => server.close(resolve)) };
}

// A PulseAudio server of our own with a null sink, on a socket in a fresh folder.
export async function startPulse() {
  const dir = temporaryDir('vortiga-pulse-');
  const socket = path.join(dir, 'native');
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir };
  const child = spawn('pulseaudio', ['-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no',
    '--disallow-module-loading', '-L', 'module-null-sink sink_name=vortiga_null',
    '-L', `module-native-protocol-unix socket=${socket} auth-anonymous=1`], { env, stdio: 'ignore' });
  const server = `unix:${socket}`;
  for (let tries = 0; ; ++tries) {
    try {
      execFileSync('pactl', ['info'], { env: { ...process.env, PULSE_SERVER: server }, stdio: 'ignore' });
      break;
    } catch (error) {
      if (tries > 100 || child.exitCode !== null) throw new Error(`pulseaudio did not start on ${socket}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  return {
    server,
    stop: () => {
      child.kill('SIGTERM');
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

const kChromiumArgs = ['--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];

// The browser under test, headless, with a fresh profile; `extraArgs` for
// chromium's command line, `extraPrefs` for firefox's preferences.
export async function launchBrowser({ pulse, extraArgs = [], extraPrefs = {}, name = browserName } = {}) {
  const profile = temporaryDir('vortiga-profile-');
  const env = { ...process.env, ...(pulse ? { PULSE_SERVER: pulse.server } : {}) };
  let browser;
  if (name === 'firefox') {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      protocolTimeout: 60000,
      headless: true,
      userDataDir: profile,
      env,
      extraPrefsFirefox: {
        'media.autoplay.default': 0,
        'media.autoplay.blocking_policy': 0,
        'media.autoplay.block-webaudio': false,
        // getUserMedia and getDisplayMedia answer without a prompt
        'media.navigator.permission.disabled': true,
        'media.navigator.streams.fake': true,
        ...extraPrefs,
      },
    });
  } else {
    const args = [...kChromiumArgs, `--user-data-dir=${profile}`, ...extraArgs];
    if (process.getuid?.() === 0) args.push('--no-sandbox');  // chromium's sandbox refuses root
    browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args, env,
      protocolTimeout: 60000 });
  }
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Opens the page and waits for it to be ready; keeps what its console says.
// `beforeLoad(page)` runs before the page is opened (to add an init script),
// `beforeReady(page)` once it is opened, before it is ready (to act early).
export async function openPage(browser, url, { width = 1280, height = 800, beforeLoad = null, beforeReady = null } = {}) {
  const page = await browser.newPage();
  if (beforeLoad) await beforeLoad(page);
  const problems = [];
  const requests = [];
  const allLogs = [];
  page.on('console', (message) => {
    allLogs.push(message.text());
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => requests.push(request.url()));
  // A media element that changes source drops the load it had begun: aborted, not failed.
  page.on('requestfailed', (request) => {
    if (!/ABORTED/.test(request.failure()?.errorText ?? '')) problems.push(`request failed: ${request.url()}`);
  });
  await page.setViewport({ width, height });
  await page.goto(url);
  if (beforeReady) await beforeReady(page);
  try {
    await page.waitForFunction(() => document.body.dataset.ready, { timeout: 30000 });
  } catch (error) {
    const shown = await page.evaluate(() => [document.getElementById('message')?.textContent,
      window.vortigaTest && JSON.stringify(window.vortigaTest.state())]).catch((why) => [String(why)]);
    throw new Error(`the page was not ready in 30 s (${shown.join('; ')}; ${problems.join('; ')}) ${allLogs.slice(-4).join(' | ')}`);
  }
  const ready = await page.evaluate(() => document.body.dataset.ready);
  if (ready !== 'yes') {
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    throw new Error(`the page did not start: ${message}; ${problems.join('; ')}`);
  }
  return { page, problems, requests };
}

export function state(page) {
  return page.evaluate(() => window.vortigaTest.state());
}

// Waits until `predicate(state)` holds, or fails after `ms` with the last state.
export async function waitForState(page, predicate, what, ms = 15000) {
  const until = Date.now() + ms;
  let last;
  while (Date.now() < until) {
    last = await state(page);
    if (predicate(last)) return last;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error(`timed out waiting for ${what}; the page is at ${JSON.stringify(last)}`);
}

export function tool(...args) {
  return execFileSync(path.join(nativeDir, 'vortiga'), args, { encoding: 'utf8' });
}

// A 16-bit PCM WAV file of `channels` interleaved channels.
export function writeWav(file, rate, channels, samples) {
  const data = Buffer.alloc(samples.length * 2);
  samples.forEach((value, i) => data.writeInt16LE(value, 2 * i));
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * channels * 2, 28);
  header.writeUInt16LE(channels * 2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([header, data]));
}

// An 8-bit RGB or RGBA PNG, as the tool writes them: { width, height, channels, pixels }.
export function readPng(file) {
  const bytes = fs.readFileSync(file);
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const idat = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) {
        throw new Error(`${file}: only 8-bit RGB or RGBA without interlace is read here`);
      }
      channels = body[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = pixels.subarray(y * stride, (y + 1) * stride);
    const up = y > 0 ? pixels.subarray((y - 1) * stride, y * stride) : Buffer.alloc(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = up[x];
      const c = x >= channels ? up[x - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a);
        const pb = Math.abs(p - b);
        const pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      } else if (filter !== 0) throw new Error(`${file}: unknown PNG filter ${filter}`);
      row[x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, channels, pixels };
}
