// SPDX-License-Identifier: GPL-2.0-or-later
// The page's controls and keys. Every control is a plain button, range or
// select, reachable with Tab; the keys are those of the live player:
//   space  play or pause        ←/→  seek 5 s back or on
//   n, p   next, previous file  ↑/↓  volume up or down
//   f      fullscreen           b    the next background (clear, fade, keep)
//   h, ?   show or hide the keys
// The volume, the background and the size are remembered (settings.js).
//
// Play pressed while the browser holds the sound back (its autoplay policy,
// or a context that takes seconds to start) means "as soon as sound may
// start": the play control shows itself pressed and waiting, the line under
// the controls says so, and what the page holds plays the moment the audio
// context runs, from wherever the visitor has put it meanwhile. Pause, or a
// microphone or tab chosen, cancels the wait; a line saying the sound can
// never start here (a rate the browser cannot play) ends it.
import { Backgrounds } from './engine.js';
import { PageError } from './sound.js';
import { saveSettings } from './settings.js';

const kSeekSeconds = 5;
const kVolumeStep = 0.05;
const kPaused = 'Paused.';

function clock(seconds) {
  const whole = Math.max(0, Math.floor(seconds));
  const hours = Math.floor(whole / 3600);
  const minutes = Math.floor((whole % 3600) / 60);
  const rest = String(whole % 60).padStart(2, '0');
  return hours > 0 ? `${hours}:${String(minutes).padStart(2, '0')}:${rest}` : `${minutes}:${rest}`;
}

export class Controls {
  constructor(page) {
    this.page = page;  // { sound, loop, engine, useDemo, useFile }
    this.element = (id) => document.getElementById(id);
    this.seeking = false;
    // How many times the visitor has chosen what sounds, or played or paused
    // it: what the page does of its own accord (a late autoplay) yields to any.
    this.choices = 0;
    this.waiting = false;  // play pressed, the context not running yet
    this.bind();
    setInterval(() => this.showTime(), 250);
  }

  // A line under the controls; errors are announced at once.
  say(text, kind = 'status') {
    const message = this.element('message');
    message.textContent = text;
    message.dataset.kind = kind;
    message.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  }

  // Runs a control's action; what goes wrong is said on the page, and the page stays as it was.
  async act(action) {
    try {
      await action();
    } catch (error) {
      if (error instanceof PageError) this.say(error.message, 'error');
      else this.say(`Something went wrong: ${error.message}`, 'error');
    }
    this.showState();
  }

  // act(), for what the visitor chose.
  choose(action) {
    this.choices += 1;
    return this.act(action);
  }

  bind() {
    const { sound } = this.page;
    const on = (id, event, handler) => this.element(id).addEventListener(event, handler);
    on('play', 'click', () => this.choose(() => this.togglePlay()));
    on('demo', 'click', () => this.choose(() => this.page.useDemo(true)));
    on('open', 'click', () => this.element('file').click());
    on('file', 'change', (event) => {
      const files = [...event.target.files];
      event.target.value = '';
      if (files.length) this.choose(() => this.page.useFiles(files));
    });
    on('previous', 'click', () => this.choose(() => this.page.step(-1)));
    on('next', 'click', () => this.choose(() => this.page.step(+1)));
    on('volume', 'input', (event) => this.setVolume(Number(event.target.value)));
    on('mic', 'click', () => this.choose(async () => {
      this.waiting = false;
      await sound.useMicrophone();
      this.say('Showing the microphone.');
    }));
    on('tab', 'click', () => this.choose(async () => {
      this.waiting = false;
      await sound.useTab();
      this.say('Showing the shared tab audio.');
    }));
    on('background', 'change', (event) => {
      this.page.engine.setBackground(event.target.value);
      saveSettings({ background: event.target.value });
    });
    on('size', 'change', (event) => {
      this.page.loop.setSizeMode(event.target.value);
      saveSettings({ size: event.target.value });
    });
    on('fullscreen', 'click', () => this.toggleFullscreen());
    on('keys', 'click', () => this.toggleHelp());
    on('seek', 'input', (event) => {
      this.seeking = true;
      sound.seekTo(Number(event.target.value));
    });
    on('seek', 'change', () => {
      this.seeking = false;
    });
    document.addEventListener('keydown', (event) => this.onKey(event));
    document.addEventListener('fullscreenchange', () => this.showState());

    // A file dropped anywhere on the page plays.
    document.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dropping');
      const files = [...event.dataTransfer.files];
      if (files.length) this.choose(() => this.page.useFiles(files));
    });
    // The end of a file of the list: the next one. An end that comes after a
    // new file took its place (the event was on its way) is not the new one's.
    sound.media.addEventListener('ended', () => {
      if (sound.media.ended) this.act(() => this.page.step(+1));
    });
    // The line follows the element however it was paused or played again:
    // the controls, the end of the last file, or the browser itself (its
    // media keys or controls, a headset taken off).
    sound.media.addEventListener('pause', () => {
      if (sound.kind === 'media' && sound.media.paused) this.say(kPaused);
      this.showState();
    });
    sound.media.addEventListener('play', () => {
      if (sound.kind === 'media') this.say(`Playing ${sound.name}.`);
      this.showState();
    });
    for (const name of ['loadedmetadata', 'emptied']) {
      sound.media.addEventListener(name, () => this.showState());
    }
    for (const name of ['seeked', 'timeupdate']) sound.media.addEventListener(name, () => this.showTime());
    sound.context.addEventListener('statechange', () => this.onContextState());
  }

  // The context runs at last: what play waited for plays now.
  onContextState() {
    if (!this.waiting || !this.page.sound.running) return;
    this.waiting = false;
    this.act(() => this.play());
  }

  onKey(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    const target = event.target;
    // A select keeps its arrows and space for its own list.
    if (target instanceof HTMLSelectElement && event.key !== 'f' && event.key !== 'h') return;
    switch (event.key) {
      case ' ':
        this.choose(() => this.togglePlay());
        break;
      case 'ArrowLeft':
        this.page.sound.seekTo(this.page.sound.position - kSeekSeconds);
        break;
      case 'ArrowRight':
        this.page.sound.seekTo(this.page.sound.position + kSeekSeconds);
        break;
      case 'n':
      case 'N':
        this.choose(() => this.page.step(+1));
        break;
      case 'p':
      case 'P':
        this.choose(() => this.page.step(-1));
        break;
      case 'ArrowUp':
        this.setVolume(this.page.sound.volume.gain.value + kVolumeStep);
        break;
      case 'ArrowDown':
        this.setVolume(this.page.sound.volume.gain.value - kVolumeStep);
        break;
      case 'f':
      case 'F':
        this.toggleFullscreen();
        break;
      case 'b':
      case 'B':
        this.nextBackground();
        break;
      case 'h':
      case 'H':
      case '?':
        this.toggleHelp();
        break;
      case 'Escape':
        if (!this.element('help').hidden) this.toggleHelp();
        return;
      default:
        return;
    }
    event.preventDefault();
  }

  // Plays what the page holds, or, while the browser holds the sound back,
  // waits for the context to run (onContextState plays then).
  async play() {
    const { sound } = this.page;
    if (sound.running) {
      await sound.play();
      this.say(sound.kind === 'media' ? `Playing ${sound.name}.` : `Showing the ${sound.name}.`);
      return;
    }
    this.waiting = true;
    this.showState();
    this.say(`The browser holds the sound back for now: ${sound.name} plays as soon as it lets it.`, 'waiting');
    if (await sound.resume()) return;
    const why = await sound.whyHeldBack();
    if (why !== null && this.waiting && !sound.running) {
      this.waiting = false;
      throw new PageError(why);
    }
  }

  async togglePlay() {
    const { sound } = this.page;
    if (this.waiting) {
      this.waiting = false;
      this.say(kPaused);
    } else if (sound.paused || !sound.running) {
      await this.play();
    } else {
      sound.pause();
      this.say(kPaused);
    }
  }

  nextBackground() {
    const select = this.element('background');
    select.value = Backgrounds[(Backgrounds.indexOf(select.value) + 1) % Backgrounds.length];
    this.page.engine.setBackground(select.value);
    saveSettings({ background: select.value });
    this.say(`Background: ${select.value}.`);
  }

  // The speakers' volume, 0 to 1, in steps of 5 %.
  setVolume(level) {
    const rounded = Math.round(Math.min(Math.max(0, level), 1) / kVolumeStep) * kVolumeStep;
    this.page.sound.setVolume(rounded);
    this.element('volume').value = String(rounded);
    saveSettings({ volume: rounded });
    this.say(`Volume ${Math.round(rounded * 100)} %.`);
  }

  toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.fullscreenEnabled) {
      this.element('stage').requestFullscreen().catch(() => this.say('This browser refused fullscreen here.', 'error'));
    } else {
      this.say('This browser offers no fullscreen here.', 'error');
    }
  }

  toggleHelp() {
    const help = this.element('help');
    help.hidden = !help.hidden;
    this.element('keys').setAttribute('aria-expanded', String(!help.hidden));
  }

  showState() {
    const { sound } = this.page;
    const playing = (!sound.paused && sound.running) || this.waiting;
    const play = this.element('play');
    play.textContent = playing ? 'Pause' : 'Play';
    play.setAttribute('aria-pressed', String(playing));
    if (this.waiting) {
      play.dataset.state = 'waiting';
      play.title = 'Waiting for the browser to let sound start';
    } else {
      delete play.dataset.state;
      play.removeAttribute('title');
    }
    this.element('seek').disabled = sound.kind !== 'media' || !sound.duration;
    const { files, index } = this.page.list;
    const listed = sound.kind === 'media' && index >= 0 && files.length > 1;
    this.element('source').textContent = listed ? `${index + 1}/${files.length}  ${sound.name}` : sound.name;
    this.element('previous').disabled = !listed || index === 0;
    this.element('next').disabled = !listed || index === files.length - 1;
    this.element('volume').value = String(sound.volume.gain.value);
    this.element('fullscreen').textContent = document.fullscreenElement ? 'Leave fullscreen' : 'Fullscreen';
    this.showTime();
  }

  showTime() {
    const { sound } = this.page;
    const seek = this.element('seek');
    const duration = sound.duration;
    if (!this.seeking) {
      seek.max = String(duration || 0);
      seek.value = String(sound.position);
    }
    this.element('time').textContent =
      sound.kind === 'media' ? `${clock(sound.position)} / ${clock(duration)}` : 'live';
  }
}
