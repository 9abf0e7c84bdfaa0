// SPDX-License-Identifier: GPL-2.0-or-later
// The page's audio context: at the rate the address asks for (?rate=N, in
// whole hertz) where this browser plays sound at that rate, else at the
// browser's own rate, with one line saying why.
//
// A browser may build a context at a rate it cannot play. Firefox takes any
// rate from 3000 to 768000 Hz, and a context beyond what its sound server
// plays (through PulseAudio, 387 kHz) never starts: its time stays at 0 and
// resume() never settles, while Chromium resamples every rate it takes. So a
// rate is proven by the context's time moving on, beside a context at the
// browser's own rate: where that one starts and the asked one does not, the
// asked rate is refused. Where neither starts, the browser holds sound back
// until a click, and the rate is tried again when play cannot start it.

const kOptions = { latencyHint: 'interactive' };
const kWaitMs = 5000;   // for either context to start: a browser's first may take seconds
const kGraceMs = 2000;  // for the asked one, once the browser's own runs

function ownContext() {
  return new AudioContext(kOptions);
}

function refusedLine(rate, own) {
  return `This browser cannot play sound at ${rate} Hz: playing at its own ${own} Hz.`;
}

// 'runs' once `asked`'s time moves on; 'refused' when `own`'s has moved on
// for a while and `asked`'s still has not; 'held' when neither starts.
// resume() is asked of both but never awaited: for a rate that cannot be
// played, Firefox never settles it.
async function trial(asked, own) {
  asked.resume().catch(() => {});
  own.resume().catch(() => {});
  const begun = performance.now();
  let ownAt = null;
  for (;;) {
    if (asked.currentTime > 0) return 'runs';
    const now = performance.now();
    if (ownAt === null && own.currentTime > 0) ownAt = now;
    if (ownAt !== null && now - ownAt > kGraceMs) return 'refused';
    if (ownAt === null && now - begun > kWaitMs) return 'held';
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// The context for the address's `text` (null when it asks for no rate):
// { context, note, whyHeldBack }. `note` is the line to show ('' for none);
// with `tryNow` false (the page waits for a click before it makes sound) the
// rate is not tried until then. `whyHeldBack()` resolves, once play could not
// start the context, to the line to show then, or to null when the browser
// just holds the sound back.
export async function openContext(text, { tryNow = true } = {}) {
  const held = { whyHeldBack: async () => null };
  if (text === null || text === '') return { context: ownContext(), note: '', ...held };
  if (!/^[0-9]+$/.test(text)) {
    const context = ownContext();
    return { context, note: `?rate=${text} is not a sample rate in hertz: playing at the browser's own ${context.sampleRate} Hz.`, ...held };
  }
  const rate = Number(text);
  let asked;
  try {
    asked = new AudioContext({ ...kOptions, sampleRate: rate });
  } catch {
    const context = ownContext();
    return { context, note: refusedLine(rate, context.sampleRate), ...held };
  }
  const changed = asked.sampleRate === rate ? '' : `This browser plays sound at ${asked.sampleRate} Hz, not the ${rate} Hz asked.`;
  if (tryNow) {
    const own = ownContext();
    const verdict = await trial(asked, own);
    if (verdict === 'refused') {
      asked.close().catch(() => {});
      return { context: own, note: refusedLine(rate, own.sampleRate), ...held };
    }
    own.close().catch(() => {});
    if (verdict === 'runs') return { context: asked, note: changed, ...held };
  }
  // Not proven yet: once a click has let sound start, a context at the
  // browser's own rate tells whether this one's rate is at fault.
  let refused = null;
  const whyHeldBack = async () => {
    if (refused === null) {
      const own = ownContext();
      if ((await trial(asked, own)) === 'refused') {
        refused = `This browser cannot play sound at ${rate} Hz: open the page without ?rate= to play at its own ${own.sampleRate} Hz.`;
      }
      own.close().catch(() => {});
    }
    return refused;
  };
  return { context: asked, note: changed, whyHeldBack };
}
