// SPDX-License-Identifier: GPL-2.0-or-later
// What the page remembers between visits, in the browser's localStorage:
// the volume, the background and the size. The address (?size=) wins over
// it; anything there the page does not know is passed over, and a browser
// that keeps no storage (a private window may not) simply remembers nothing.
const kKey = 'vortiga.settings';

export function loadSettings() {
  try {
    const settings = JSON.parse(localStorage.getItem(kKey) ?? '{}');
    return settings && typeof settings === 'object' && !Array.isArray(settings) ? settings : {};
  } catch {
    return {};  // damaged, or no storage: nothing remembered
  }
}

export function saveSettings(changes) {
  try {
    localStorage.setItem(kKey, JSON.stringify({ ...loadSettings(), ...changes }));
  } catch {
    // no storage here: nothing to remember with
  }
}
