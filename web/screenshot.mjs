// SPDX-License-Identifier: GPL-2.0-or-later
// Writes a screenshot of the page playing the demo, from headless Chromium,
// for the README: node web/screenshot.mjs docs/web.png (after make web).
import path from 'node:path';
import { launchBrowser, openPage, startPulse, startServer, waitForState, webDir } from './tests/harness.mjs';

const out = path.resolve(process.argv[2] || 'web.png');
const pulse = await startPulse();
const server = await startServer(webDir);
const browser = await launchBrowser({ pulse, name: 'chromium' });
try {
  const { page } = await openPage(browser, `${server.origin}/index.html`, { width: 1280, height: 800 });
  await waitForState(page, (s) => s.position >= 9.1, 'the demo to reach 9.1 s');
  await page.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  await server.close();
  pulse.stop();
}
