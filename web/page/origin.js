// SPDX-License-Identifier: GPL-2.0-or-later
// Run before the page's modules, as a plain script: opened from a file, the
// browser loads no module at all, and over plain http from another machine
// it gives the page no audio worklet. Either way the page says in one line
// why it cannot start and how to serve it, instead of staying black.
(() => {
  const why = location.protocol === 'file:'
    ? 'The page cannot start from a file: browsers load its code only from a server. Run `make serve` and open http://localhost:8000/.'
    : window.isSecureContext
      ? null
      : `The page cannot start at ${location.origin}: browsers give its sound only to https or localhost. Open it over https, or on this machine at http://localhost:${location.port || 80}/ (make serve).`;
  if (!why) return;
  window.vortigaCannotStart = why;
  document.addEventListener('DOMContentLoaded', () => {
    const message = document.getElementById('message');
    message.textContent = why;
    message.dataset.kind = 'error';
    message.setAttribute('role', 'alert');
    document.body.dataset.ready = 'failed';
  });
})();
