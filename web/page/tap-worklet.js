// SPDX-License-Identifier: GPL-2.0-or-later
// The tap: every render quantum of the sound the page shows, posted to the
// page with the audio context's frame index of its first sample. It runs on
// the audio thread, so it only copies; the analysis core runs on the page's
// side. A mono input feeds both sides; of more than two channels the first
// two are taken, as the core takes them; no input at all is silence.
class VortigaTap extends AudioWorkletProcessor {
  process(inputs) {
    const channels = inputs[0];
    const frames = channels.length > 0 ? channels[0].length : 128;
    const left = new Float32Array(frames);
    const right = new Float32Array(frames);
    if (channels.length > 0) {
      left.set(channels[0]);
      right.set(channels.length > 1 ? channels[1] : channels[0]);
    }
    this.port.postMessage({ first: currentFrame, left, right }, [left.buffer, right.buffer]);
    return true;
  }
}

registerProcessor('vortiga-tap', VortigaTap);
