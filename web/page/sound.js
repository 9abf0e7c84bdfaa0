// SPDX-License-Identifier: GPL-2.0-or-later
// The sound the page shows, and which of its samples is being heard.
//
//   media element ──┬── delay ── volume ── speakers  (the demo, a file)
//                   └── tap ── mute ── destination   (pieces to the engine)
//   microphone, tab ───── tap ── mute ── destination (heard already: never played again)
//
// Files stream through the media element, which decodes as it plays, so a
// two-hour file costs no more memory than a short one. The tap (an
// AudioWorklet, tap-worklet.js) hands every render quantum to the engine
// indexed by the audio context's frame. The sound reaches the speakers
// later than the tap by the delay, a little more than the samples a frame
// needs past its first one, so the frame of the sample being heard can
// always be made: its first sample is the context frame being heard, from
// the context's output timestamp, less that delay. The volume is the
// speakers' alone: the frames show the sound as the file has it.

export class PageError extends Error {}

const kHeldBack = 'The browser holds the sound back: press play (or space) to start it.';

// Settles once `media` knows the sound it was given, or knows it is none.
function whenKnown(media, name) {
  return new Promise((resolve, reject) => {
    const done = () => {
      media.removeEventListener('loadedmetadata', onLoaded);
      media.removeEventListener('error', onError);
    };
    const onLoaded = () => {
      done();
      resolve();
    };
    const onError = () => {
      done();
      reject(new PageError(`'${name}' is not a sound this browser can play.`));
    };
    media.addEventListener('loadedmetadata', onLoaded);
    media.addEventListener('error', onError);
  });
}

// Whether `url` is sound the browser plays, asked of an element of its own,
// so the sound playing goes on whatever the answer. Rejects with a PageError
// naming `name` when it is not, or holds no sound (a WAV of a header alone).
export async function checkSound(url, name) {
  const probe = new Audio();
  probe.preload = 'metadata';
  const known = whenKnown(probe, name);
  probe.src = url;
  probe.load();
  let duration;
  try {
    await known;
    duration = probe.duration;
  } finally {
    probe.removeAttribute('src');
    probe.load();
  }
  if (!(duration > 0)) throw new PageError(`'${name}' holds no sound.`);
}

// Firefox answers getOutputTimestamp() and outputLatency with a blocking call
// from the page's thread into its audio server; as the sound starts, that
// call now and then never returns (the page's thread waits in it while the
// audio graph's thread waits for a lock), and the page hangs for good. So
// Firefox is not asked: its latency is taken to be the figure it gives
// itself when it hides the real one.
const kAsksForLatency = !/Firefox\//.test(navigator.userAgent);
const kAssumedOutputSeconds = /Win/.test(navigator.platform) ? 0.04 : /Mac/.test(navigator.platform) ? 0.012 : 0.025;

const kTapOptions = {
  numberOfInputs: 1,
  numberOfOutputs: 1,
  outputChannelCount: [1],
  channelCountMode: 'max',
  channelInterpretation: 'speakers',
};

// The tap, made in any audio context (the page's, or an offline one).
export async function makeTap(context, onPiece) {
  await context.audioWorklet.addModule(new URL('./tap-worklet.js', import.meta.url));
  const tap = new AudioWorkletNode(context, 'vortiga-tap', kTapOptions);
  tap.port.onmessage = (event) => onPiece(event.data.first, event.data.left, event.data.right);
  return tap;
}

export class Sound {
  // `lookAhead`: the samples a frame needs from its first sample on (the core's LookAheadSamples).
  static async open(context, onPiece, lookAhead) {
    return new Sound(context, await makeTap(context, onPiece), lookAhead);
  }

  constructor(context, tap, lookAhead) {
    this.context = context;
    this.rate = context.sampleRate;
    this.tap = tap;
    const mute = context.createGain();
    mute.gain.value = 0;
    tap.connect(mute).connect(context.destination);
    // What the frame needs, plus 30 ms for the tap's pieces to reach the page
    // and for the frame to reach the screen.
    this.delaySamples = lookAhead + Math.round(0.03 * this.rate);
    this.delay = context.createDelay(1);
    this.delay.delayTime.value = this.delaySamples / this.rate;
    this.volume = context.createGain();
    this.delay.connect(this.volume).connect(context.destination);

    this.media = new Audio();
    this.media.preload = 'auto';
    this.mediaNode = context.createMediaElementSource(this.media);
    this.mediaNode.connect(this.tap);
    this.mediaNode.connect(this.delay);
    this.kind = 'media';
    this.name = '';
    this.stream = null;
    this.streamNode = null;
    this.frozen = false;  // a microphone or tab shown paused
    this.lag = undefined;  // contextLag()'s estimate
    // When play cannot start the context: the line saying why, or null when
    // the browser just holds the sound back (the page may know better).
    this.whyHeldBack = async () => null;
  }

  get running() {
    return this.context.state === 'running';
  }

  // Starts the audio context where the browser allows it (after a click or a key).
  // Without one, some browsers leave resume() waiting; a second is enough to tell.
  async resume() {
    if (!this.running) {
      const second = new Promise((resolve) => setTimeout(resolve, 1000));
      await Promise.race([this.context.resume().catch(() => {}), second]);
    }
    return this.running;
  }

  get paused() {
    return this.kind === 'media' ? this.media.paused : this.frozen;
  }

  // Plays `url` through the media element from its start. Resolves once the
  // browser knows it as sound; rejects with a PageError when it is not.
  async useMedia(url, name, { loop = false } = {}) {
    this.stopStream();
    this.kind = 'media';
    this.name = name;
    this.media.loop = loop;
    if (this.media.src === url && this.media.readyState >= HTMLMediaElement.HAVE_METADATA) {
      this.media.currentTime = 0;
      return;
    }
    const known = whenKnown(this.media, name);
    this.media.src = url;
    this.media.load();
    await known;
  }

  async play() {
    if (this.kind !== 'media') {
      this.frozen = false;
      return;
    }
    if (!(await this.resume())) throw new PageError((await this.whyHeldBack()) ?? kHeldBack);
    try {
      await this.media.play();
    } catch (error) {
      if (error.name === 'NotAllowedError') throw new PageError(kHeldBack);
      if (error.name !== 'AbortError') throw error;  // a new source came first
    }
  }

  pause() {
    if (this.kind === 'media') this.media.pause();
    else this.frozen = true;
  }

  // The speakers' volume, 0 to 1.
  setVolume(level) {
    this.volume.gain.value = Math.min(Math.max(0, level), 1);
  }

  get duration() {
    return this.kind === 'media' && Number.isFinite(this.media.duration) ? this.media.duration : 0;
  }

  get position() {
    return this.kind === 'media' ? this.media.currentTime : 0;
  }

  seekTo(seconds) {
    if (this.kind !== 'media' || !this.duration) return;
    this.media.currentTime = Math.min(Math.max(0, seconds), this.duration);
  }

  async useMicrophone() {
    let stream;
    try {
      stream = await navigator.mediaDevices.getUserMedia({
        audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false },
      });
    } catch (error) {
      if (error.name === 'NotAllowedError' || error.name === 'SecurityError') {
        throw new PageError('The microphone was refused. Allow it in the site settings of the browser, then try again.');
      }
      if (error.name === 'NotFoundError' || error.name === 'OverconstrainedError') {
        throw new PageError('No microphone was found.');
      }
      throw new PageError(`The microphone could not be opened (${error.name}).`);
    }
    await this.useStream(stream, 'microphone');
  }

  // A tab's or the whole system's sound, where the browser shares it with a screen.
  async useTab() {
    if (!navigator.mediaDevices || !navigator.mediaDevices.getDisplayMedia) {
      throw new PageError('This browser shares no tab audio.');
    }
    let stream;
    try {
      stream = await navigator.mediaDevices.getDisplayMedia({ video: true, audio: true });
    } catch (error) {
      if (error.name === 'NotAllowedError') throw new PageError('Sharing was refused or cancelled: no tab audio.');
      throw new PageError(`This browser shares no tab audio (${error.name}).`);
    }
    if (stream.getAudioTracks().length === 0) {
      for (const track of stream.getTracks()) track.stop();
      throw new PageError('No sound came with that share: this browser shares no tab audio, or "share audio" was not ticked.');
    }
    await this.useStream(stream, 'tab audio');
  }

  async useStream(stream, name) {
    this.stopStream();
    this.media.pause();
    this.mediaNode.disconnect();
    this.stream = stream;
    this.streamNode = this.context.createMediaStreamSource(stream);
    this.streamNode.connect(this.tap);
    this.kind = 'stream';
    this.name = name;
    this.frozen = false;
    await this.resume();
  }

  stopStream() {
    if (!this.stream) return;
    this.streamNode.disconnect();
    for (const track of this.stream.getTracks()) track.stop();
    this.stream = null;
    this.streamNode = null;
    if (this.kind === 'stream') {
      this.mediaNode.connect(this.tap);
      this.mediaNode.connect(this.delay);
      this.kind = 'media';
    }
  }

  // The context frame the speakers play at `atMs` (performance.now()'s
  // clock), from the context's output timestamp; null until the timestamp
  // says the sound has reached the output.
  contextFrameAt(atMs) {
    let seconds;
    if (kAsksForLatency && this.context.getOutputTimestamp) {
      const stamp = this.context.getOutputTimestamp();
      if (!(stamp.performanceTime > 0)) return null;
      seconds = stamp.contextTime + (atMs - stamp.performanceTime) / 1000;
    } else {
      if (this.context.currentTime === 0) return null;
      seconds = atMs / 1000 - this.contextLag() - kAssumedOutputSeconds;
    }
    return Math.floor(seconds * this.rate);
  }

  // How far the context's time runs behind performance.now(), in seconds.
  // currentTime moves on in steps, once an audio callback, so it is the
  // least lag seen lately: it may grow by 0.1 ms a call to follow the two
  // clocks' drift, and starts again after a jump (the context suspended).
  contextLag() {
    const lag = performance.now() / 1000 - this.context.currentTime;
    if (this.lag === undefined || Math.abs(lag - this.lag) > 0.1) this.lag = lag;
    else this.lag = Math.min(this.lag + 0.0001, lag);
    return this.lag;
  }

  // The first sample of the frame to show at `atMs`, or null for none (paused,
  // or the context not running). A stream is already heard, so its newest
  // frame (`newest`) is shown; played sound is shown at the sample heard then.
  sampleToShow(atMs, newest) {
    if (!this.running || this.paused) return null;
    if (this.kind === 'stream') return newest;
    const heard = this.contextFrameAt(atMs);
    return heard === null ? null : heard - this.delaySamples;
  }
}
