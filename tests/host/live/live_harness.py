# SPDX-License-Identifier: GPL-2.0-or-later
"""The real parts the live window runs among, started privately for one test
class: an X server (Xvfb, on a display number it picks itself) and a sound
server (pulseaudio with a null output, on a socket in a temporary folder),
so tests run as root and side by side without meeting. Also: pictures off
the screen (xwd), the offline frame for a sample (`vortiga render` and
`vortiga frame`), sound files, and the sync measurement (shared with
bench/live-bench): the screen read by grab_screen and the null output's
monitor read by parec, both stamped on CLOCK_MONOTONIC."""
import math
import os
import select
import shutil
import signal
import struct
import subprocess
import tempfile
import threading
import time
import unittest
import wave

NATIVE = os.environ.get("VORTIGA_NATIVE_DIR", "build/native")
TOOL = os.path.join(NATIVE, "vortiga")
CLOSE_WINDOW = os.environ.get("VORTIGA_CLOSE_WINDOW", os.path.join(NATIVE, "tests", "host", "live", "close_window"))
DROP_FILES = os.environ.get("VORTIGA_DROP_FILES", os.path.join(NATIVE, "tests", "host", "live", "drop_files"))
POINTER_SHOWN = os.environ.get("VORTIGA_POINTER_SHOWN",
                               os.path.join(NATIVE, "tests", "host", "live", "pointer_shown"))


def wait_for(predicate, timeout, what, interval=0.02):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)


class Servers:
    """Xvfb and pulseaudio for one test class; `stop` ends both and removes their files."""
    label = "pulseaudio"
    monitor = "out.monitor"  # the null output's

    def __init__(self, screen="1280x800"):
        self.dir = tempfile.mkdtemp(prefix="vortiga-live-")
        self.screen = screen
        self.xvfb = self.pulse = None
        try:
            self._start_xvfb()
            self._start_pulse()
        except BaseException:
            self.stop()
            raise

    def _start_xvfb(self):
        read, write = os.pipe()
        with open(os.path.join(self.dir, "xvfb.log"), "w") as log:
            self.xvfb = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write), "-screen", "0", self.screen + "x24", "-nolisten", "tcp",
                 "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=log)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n"):
            if time.monotonic() > deadline or self.xvfb.poll() is not None:
                raise AssertionError("Xvfb did not start; see " + os.path.join(self.dir, "xvfb.log"))
            ready, _, _ = select.select([read], [], [], 0.5)
            if ready:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        self.display = ":" + number.decode().strip()

    def _start_pulse(self):
        self.socket = os.path.join(self.dir, "pulse", "native")
        os.makedirs(os.path.dirname(self.socket))
        self.pulse_env = {
            "HOME": self.dir,
            "XDG_RUNTIME_DIR": os.path.join(self.dir, "pulse"),
            "PULSE_RUNTIME_PATH": os.path.join(self.dir, "pulse"),
            "PULSE_STATE_PATH": os.path.join(self.dir, "pulse-state"),
            "PULSE_SERVER": "unix:" + self.socket,
        }
        self.start_pulse()

    def start_pulse(self):
        """(Re)starts the sound server: a null output `out`, the default, whose monitor is `out.monitor`."""
        env = dict(os.environ, **self.pulse_env)
        env.pop("DISPLAY", None)  # no X11 bell or session modules
        with open(os.path.join(self.dir, "pulse.log"), "a") as log:
            self.pulse = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                 "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=error",
                 "-L", "module-null-sink sink_name=out sink_properties=device.description=Null_Output",
                 "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.socket],
                env=env, stdout=subprocess.DEVNULL, stderr=log)
        wait_for(lambda: self.pulse.poll() is not None or self.pactl_ok("info"), 20, "pulseaudio to answer")
        if self.pulse.poll() is not None:
            with open(os.path.join(self.dir, "pulse.log")) as log:
                raise AssertionError("pulseaudio did not start: " + log.read())

    def stop_pulse(self, sig=signal.SIGTERM):
        if self.pulse and self.pulse.poll() is None:
            self.pulse.send_signal(sig)
            try:
                self.pulse.wait(10)
            except subprocess.TimeoutExpired:
                self.pulse.kill()
                self.pulse.wait()

    def stop(self):
        self.stop_pulse()
        for process in reversed(getattr(self, "pipewire", [])):
            stop_process(process)
        if self.xvfb and self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def env(self, **changes):
        env = dict(os.environ, DISPLAY=self.display, **self.pulse_env)
        env.pop("WAYLAND_DISPLAY", None)
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def run(self, *command, **kwargs):
        return subprocess.run(list(command), env=self.env(), capture_output=True, text=True, **kwargs)

    def pointer_pixels(self):
        """How many pixels of the pointer the X server draws now: 0 while a window hides it."""
        result = self.run(POINTER_SHOWN, timeout=20)
        if result.returncode != 0:
            raise AssertionError("pointer_shown: " + result.stderr)
        return int(result.stdout.split()[0])

    def heard_level(self, seconds=0.5):
        """The root mean square of what the null output plays over `seconds`, recorded off its
        monitor (16-bit: 0 is silence, a full-scale sine some 23000)."""
        raw = subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-f", "pulse", "-sample_rate", "48000",
                              "-channels", "1", "-i", "out.monitor", "-t", str(seconds), "-f", "s16le", "-"],
                             env=self.env(), capture_output=True, check=True, timeout=seconds + 30).stdout
        samples = struct.unpack("<%dh" % (len(raw) // 2), raw)
        return math.sqrt(sum(v * v for v in samples) / len(samples)) if samples else 0.0

    def pactl_ok(self, *args):
        return self.run("pactl", *args).returncode == 0

    def pactl(self, *args):
        result = self.run("pactl", *args)
        if result.returncode != 0:
            raise AssertionError("pactl %s: %s" % (" ".join(args), result.stderr))
        return result.stdout


def stop_process(process):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class PipeWireServers(Servers):
    """Xvfb and PipeWire's server for the PulseAudio protocol instead of pulseaudio: a D-Bus session,
    pipewire, wireplumber and pipewire-pulse of their own on a private runtime folder. With no sound
    card, wireplumber makes a dummy output `auto_null`, the default, running on the system clock."""
    label = "pipewire-pulse"
    monitor = "auto_null.monitor"

    def _start_pulse(self):
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.socket = os.path.join(runtime, "pulse", "native")
        bus = os.path.join(runtime, "bus")
        self.pulse_env = {
            "HOME": self.dir,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_CONFIG_HOME": os.path.join(self.dir, "config"),
            "XDG_STATE_HOME": os.path.join(self.dir, "state"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + bus,
            "PULSE_SERVER": "unix:" + self.socket,
        }
        env = dict(os.environ, **self.pulse_env)
        env.pop("DISPLAY", None)
        self.pipewire = []
        log = open(os.path.join(self.dir, "pipewire.log"), "a")
        self.pipewire.append(subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus],
            env=env, stdout=subprocess.DEVNULL, stderr=log))
        wait_for(lambda: os.path.exists(bus), 10, "the D-Bus session")
        self.pipewire.append(subprocess.Popen(["pipewire"], env=env, stdout=subprocess.DEVNULL, stderr=log))
        wait_for(lambda: os.path.exists(os.path.join(runtime, "pipewire-0")), 10, "pipewire")
        for program in ("wireplumber", "pipewire-pulse"):
            self.pipewire.append(subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=log))
        log.close()
        self.pulse = self.pipewire.pop()  # pipewire-pulse: what the tests stop and start
        self.pulse_command = ["pipewire-pulse"]
        wait_for(lambda: "auto_null" in self.run("pactl", "get-default-sink").stdout, 20,
                 "pipewire-pulse and its dummy output")

    def start_pulse(self):
        env = dict(os.environ, **self.pulse_env)
        env.pop("DISPLAY", None)
        with open(os.path.join(self.dir, "pipewire.log"), "a") as log:
            self.pulse = subprocess.Popen(self.pulse_command, env=env, stdout=subprocess.DEVNULL, stderr=log)
        wait_for(lambda: self.pactl_ok("info"), 20, "pipewire-pulse to answer")


class Window:
    """The tool running with a window: its process, its X window and its frame log."""

    def __init__(self, servers, command, *args, env=None, settings=None):
        self.servers = servers
        self.log_path = os.path.join(servers.dir, "frames-%d.log" % time.monotonic_ns())
        self.stdout_path = self.log_path + ".out"
        self.stderr_path = self.log_path + ".err"
        # Settings of its own, unless the test names a folder to share (test_live_settings): what
        # one window remembers never reaches the next test's.
        env = dict(env or servers.env(), XDG_CONFIG_HOME=settings or self.log_path + ".config")
        with open(self.stdout_path, "w") as out, open(self.stderr_path, "w") as err:
            self.process = subprocess.Popen([TOOL, command, *args, "--frame-log", self.log_path],
                                            env=env, stdout=out, stderr=err)
        self.id = None

    def find(self, timeout=15):
        def search():
            if self.process.poll() is not None:
                raise AssertionError("the tool ended (%d): %s" % (self.process.returncode, self.stderr()))
            result = self.servers.run("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid))
            ids = result.stdout.split()
            return ids[0] if ids else None
        self.id = wait_for(search, timeout, "the window")
        return self

    def frames(self):
        """The frame log's lines so far: (frame, file, first, width, height, shown_ns, late)."""
        try:
            with open(self.log_path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            return []
        return [tuple(int(v) for v in line.split()) for line in lines
                if line and not line.startswith("#") and len(line.split()) == 7]

    def wait_frames(self, count, timeout=15):
        return wait_for(lambda: len(self.frames()) >= count and self.frames(), timeout,
                        "%d frames (%s)" % (count, self.stderr()))

    def key(self, *keys):
        # As a person types: the window takes the focus and the server's own
        # input (XTEST) delivers the key. An event sent to the window instead
        # was now and then lost before the window had ever held the focus.
        for key in keys:
            self.servers.run("xdotool", "windowfocus", "--sync", self.id)
            self.servers.run("xdotool", "key", key)

    def resize(self, width, height):
        self.servers.run("xdotool", "windowsize", self.id, str(width), str(height))

    def move(self, x, y):
        self.servers.run("xdotool", "windowmove", self.id, str(x), str(y))

    def geometry(self):
        out = self.servers.run("xwininfo", "-id", self.id).stdout
        values = {}
        for line in out.splitlines():
            if ":" in line:
                name, _, value = line.strip().partition(":")
                values[name.strip()] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    def name(self):
        return self.servers.run("xdotool", "getwindowname", self.id).stdout.strip()

    def grab(self):
        """The window's pixels as rows of 0x00RRGGBB words."""
        data = subprocess.run(["xwd", "-id", self.id, "-silent"], env=self.servers.env(), capture_output=True,
                              check=True).stdout
        return read_xwd(data)

    def close(self):
        subprocess.run([CLOSE_WINDOW, self.id], env=self.servers.env(), check=True)

    def drop(self, *paths):
        """Drops files or folders on the window, as a file manager does (XDND)."""
        result = subprocess.run([DROP_FILES, self.id, *paths], env=self.servers.env(), capture_output=True,
                                text=True, timeout=20)
        if result.returncode != 0:
            raise AssertionError("the drop failed: " + result.stderr)

    def wait(self, timeout=15):
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            raise AssertionError("the tool did not end within %.0f s" % timeout)
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def stdout(self):
        with open(self.stdout_path) as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path) as f:
            return f.read()


def read_xwd(data):
    """An xwd dump of a 24- or 32-bit window: rows of words with the unused top byte cleared."""
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel != 32:
        raise AssertionError("xwd gave %d bits a pixel" % bits_per_pixel)
    start = header_size + colours * 12
    order = "<" if byte_order == 0 else ">"
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + 4 * width]
        rows.append([w & 0xFFFFFF for w in struct.unpack(order + "%dI" % width, line)])
    return rows


def offline_frame(work, audio, rate, first, width, height, module=None):
    """`vortiga render`'s frame for sample `first` of `audio` on a black buffer, as rows of words."""
    snapshot = os.path.join(work, "snapshot-%d.bin" % first)
    if not os.path.exists(snapshot):
        still = os.path.join(work, "still-%d.png" % first)
        args = [TOOL, "render", audio, "--start", "%.17g" % (first / rate), "--still", "0", "--background",
                "clear", "--size", "2x2", "--snapshot-out", snapshot, "-o", still, "-q"]
        subprocess.run(args + (["--module", module] if module else []), check=True, capture_output=True)
        os.remove(still)
    out = os.path.join(work, "frame-%d-%dx%d.bin" % (first, width, height))
    subprocess.run([TOOL, "frame", "--snapshot", snapshot, "--width", str(width), "--height", str(height),
                    "--out", out], check=True, capture_output=True)
    with open(out, "rb") as f:
        words = struct.unpack("<%dI" % (width * height), f.read())
    os.remove(out)
    return [[w & 0xFFFFFF for w in words[y * width:(y + 1) * width]] for y in range(height)]


def differences(actual, expected):
    """How many pixels differ, and the first of them, for a readable failure."""
    if len(actual) != len(expected) or (actual and len(actual[0]) != len(expected[0])):
        return "sizes differ: %dx%d on screen, %dx%d offline" % (
            len(actual[0]) if actual else 0, len(actual), len(expected[0]) if expected else 0, len(expected))
    count, first = 0, None
    for y, (a_row, e_row) in enumerate(zip(actual, expected)):
        for x, (a, e) in enumerate(zip(a_row, e_row)):
            if a != e:
                count += 1
                first = first or (x, y, a, e)
    if not count:
        return None
    return "%d pixels differ; the first at (%d, %d): 0x%06x on screen, 0x%06x offline" % ((count,) + first)


def lit(rows):
    return sum(1 for row in rows for p in row if p)


def write_wav(path, rate, seconds, sample):
    """A stereo 16-bit WAV of sample(i) -> (left, right) in -1 ... 1."""
    data = bytearray()
    for i in range(int(rate * seconds)):
        left, right = sample(i)
        data += struct.pack("<hh", int(max(-1, min(1, left)) * 32767), int(max(-1, min(1, right)) * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def music(rate):
    """A chord on the left, a beat on the right: every layer of the picture moves."""
    def sample(i):
        t = i / rate
        left = 0.5 * math.sin(2 * math.pi * 110 * t) + 0.2 * math.sin(2 * math.pi * 660 * t * (1 + t / 8))
        right = 0.7 * math.sin(2 * math.pi * 90 * t) * math.exp(-(t % 0.25) * 12)
        return left, right
    return sample


CLICK_PERIOD = 0.5
CLICK_SECONDS = 0.012


def clicks(rate):
    """A click every 500 ms and silence between: a short burst of bass, which lights the rings."""
    def sample(i):
        t = (i / rate) % CLICK_PERIOD
        if t >= CLICK_SECONDS:
            return 0.0, 0.0
        envelope = math.sin(math.pi * t / CLICK_SECONDS)
        value = envelope * (0.6 * math.sin(2 * math.pi * 90 * t) + 0.35 * math.sin(2 * math.pi * 2000 * t))
        return value, value
    return sample


FLASH_WINDOW = os.environ.get("VORTIGA_FLASH_WINDOW", os.path.join(NATIVE, "tests", "host", "live", "flash_window"))
GRAB_SCREEN = os.environ.get("VORTIGA_GRAB_SCREEN", os.path.join(NATIVE, "tests", "host", "live", "grab_screen"))
FLASH_SIZE = 24  # the flasher's square at the top left of the screen
GRAB_PERIOD_US = 4167  # four readings of the screen to a frame of a 60 Hz display
READ_RATE = 48000
READ_BYTES = 256  # a read of the monitor's sound: at most 128 samples, 2.7 ms


class MonitorReader:
    """The null output's monitor as a low-latency reader hears it: parec asking for fragments of 5 ms
    (which also makes the output hand its sound on in pieces that small), its raw mono 16-bit sound read
    in small blocks by a thread of ours, each stamped with time.monotonic() (CLOCK_MONOTONIC) on arrival."""

    def __init__(self, servers, low_latency=True):
        """Without `low_latency`, parec takes the server's own fragments, and the output plays in the
        periods it would with no reader: for what is heard, not when."""
        self.log = os.path.join(servers.dir, "parec-%d.log" % time.monotonic_ns())
        timing = ["--latency-msec=5", "--process-time-msec=2"] if low_latency else []
        with open(self.log, "w") as log:
            self.process = subprocess.Popen(
                ["parec", "--device=" + servers.monitor, "--raw", "--format=s16le", "--channels=1",
                 "--rate=%d" % READ_RATE, *timing],
                env=servers.env(), stdout=subprocess.PIPE, stderr=log)
        self.data = bytearray()
        self.arrivals = []  # (samples read so far, time.monotonic() as they came)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()
        try:
            wait_for(lambda: self.arrivals or self.process.poll() is not None, 10, "sound from the monitor")
            if not self.arrivals:
                raise AssertionError("parec ended: " + self._errors())
        except AssertionError:
            self.stop()
            raise

    def _read(self):
        fd = self.process.stdout.fileno()
        while True:
            block = os.read(fd, READ_BYTES)
            now = time.monotonic()
            if not block:
                return
            self.data += block
            self.arrivals.append((len(self.data) // 2, now))

    def _errors(self):
        with open(self.log) as log:
            return log.read()

    def stop(self):
        """Ends the reader: the samples heard and the arrivals."""
        stop_process(self.process)
        self.thread.join(10)
        self.process.stdout.close()
        count = len(self.data) // 2
        return struct.unpack("<%dh" % count, bytes(self.data[:count * 2])), self.arrivals


class SoundClock:
    """When each sample read from the monitor left the output, on CLOCK_MONOTONIC. A block arrives
    late by what waited with it (the rest of its fragment at the server, the pipe, our thread) and
    never early, so over a stretch of blocks the earliest arrival less the samples before it is the
    time of sample 0 less only the transport: the reader's buffering is out. The output hands each
    piece on as it plays it, at most a fragment (5 ms) ahead of its end. Only the blocks that came
    after `since` count: a reader's first blocks may come in a burst (PipeWire's server hands a new
    reader some 37 ms at once), earlier than the steady stream. The stretch for a sample is the
    quarter seconds about it: an output late for a period on a busy machine moves the sound on for
    good, by a few milliseconds; sound that moves by more than 3 frames cannot be judged."""

    BUCKET = READ_RATE // 4

    def __init__(self, arrivals, since, rate=READ_RATE):
        self.rate = rate
        arrivals = [(count, when) for count, when in arrivals if when >= since]
        if len(arrivals) < 100:
            raise AssertionError("only %d blocks of sound came from the monitor" % len(arrivals))
        self.earliest = {}  # quarter second: the earliest sample 0 its blocks give
        for count, when in arrivals:
            bucket = count // self.BUCKET
            self.earliest[bucket] = min(self.earliest.get(bucket, math.inf), when - count / rate)
        waits = sorted(when - count / rate - self.sample_zero(count) for count, when in arrivals)
        self.latency = waits[len(waits) // 2]  # how long a block typically waited for us
        zeros = self.earliest.values()
        if max(zeros) - min(zeros) > 3 / 60:
            raise AssertionError("the monitor's sound moved by %.1f ms" % ((max(zeros) - min(zeros)) * 1000))

    def covers(self, sample):
        """Whether blocks that came after `since` are near `sample` (those before it are not judged)."""
        bucket = int(sample) // self.BUCKET
        return any(b in self.earliest for b in (bucket - 1, bucket, bucket + 1))

    def sample_zero(self, sample):
        bucket = int(sample) // self.BUCKET
        return min(self.earliest[b] for b in (bucket - 1, bucket, bucket + 1) if b in self.earliest)

    def time(self, sample):
        return self.sample_zero(sample) + sample / self.rate


def grab_screen(servers, seconds, geometry):
    """The screen read every GRAB_PERIOD_US for `seconds` beside a flasher at the top left that changes
    at known times: the readings (time, white, lit pixels in `geometry`, a window's x, y, width and
    height) and the flasher's changes (white, time), all on CLOCK_MONOTONIC."""
    flasher = subprocess.Popen([FLASH_WINDOW, str(int(seconds) + 10)], env=servers.env(),
                               stdout=subprocess.PIPE, text=True)
    try:
        if flasher.stdout.readline().strip() != "ready":
            raise AssertionError("the flasher did not start")
        out = subprocess.run([GRAB_SCREEN, "%g" % seconds, str(GRAB_PERIOD_US), str(FLASH_SIZE // 2),
                              *(str(v) for v in geometry)], env=servers.env(), check=True, capture_output=True,
                             text=True, timeout=seconds + 60).stdout
    finally:
        flasher.kill()
        rest = flasher.communicate()[0]
    readings = []
    for line in out.splitlines():
        when, white, lit = line.split()
        readings.append((float(when), white == "1", int(lit)))
    changes = []
    for line in rest.splitlines():
        state, _, when = line.partition(" ")
        if when:
            changes.append((state == "1", float(when)))
    return readings, changes


def capture_lag(readings, changes):
    """How much later than the screen the readings are stamped: the median over the flasher's changes
    of the first reading to show one less the change's time, less half the time between readings (a
    change falls anywhere between two, which the flares' centres do not share)."""
    lags, steps = [], []
    for before, after in zip(readings, readings[1:]):
        steps.append(after[0] - before[0])
        if after[1] != before[1]:
            made = [when for state, when in changes if state == after[1] and when <= after[0] + 0.001]
            if made:
                lags.append(after[0] - max(made))
    if len(lags) < 5:
        raise AssertionError("the screen reader saw only %d of the flasher's changes" % len(lags))
    lags.sort()
    steps.sort()
    return lags[len(lags) // 2] - steps[len(steps) // 2] / 2


def click_times(samples, clock, threshold=3000):
    """The middle of each click in the monitor's sound, on the sound clock; clicks read before the
    clock's stretch are left out."""
    times, i = [], 0
    while i < len(samples):
        if abs(samples[i]) >= threshold:
            j = i
            last = i
            while j < len(samples) and j - last < clock.rate * 0.05:
                if abs(samples[j]) >= threshold:
                    last = j
                j += 1
            if clock.covers((i + last) / 2):
                times.append(clock.time((i + last) / 2))
            i = j
        else:
            i += 1
    return times


def flare_times(readings, lag):
    """When each flare of the picture was on the screen: the weighted centre of the readings whose
    window lights more than the quiet ones between clicks, less the screen reader's lag. A flare
    already on at the first reading or still on at the last is cut short, its centre off: left out."""
    counts = [lit for _, _, lit in readings]
    quiet = sorted(counts)[len(counts) // 4]
    loud = max(counts)
    threshold = quiet + (loud - quiet) * 0.25
    times, i = [], 0
    while i < len(readings):
        if counts[i] > threshold:
            start = i
            weight = total = 0.0
            while i < len(readings) and counts[i] > threshold:
                weight += counts[i] - quiet
                total += (counts[i] - quiet) * readings[i][0]
                i += 1
            if start > 0 and i < len(readings):
                times.append(total / weight - lag)
        else:
            i += 1
    return times


def offsets(flares, clicks_heard, period=CLICK_PERIOD):
    """Picture minus sound for each click heard with a flare within half a period of it, in seconds."""
    result = []
    for click in clicks_heard:
        near = [f for f in flares if abs(f - click) < period / 2]
        if near:
            result.append(min(near, key=lambda f: abs(f - click)) - click)
    return result


class SyncFigures:
    """A sync measurement: picture minus sound for each click (s), the screen reader's lag (s) and how
    long the monitor's reader typically held a block (s)."""

    def __init__(self, found, lag, reader):
        self.offsets, self.lag, self.reader = found, lag, reader


def measure_sync(servers, window, seconds):
    """Reads `seconds` of the playing window off the screen and its sound off the null output's monitor,
    both on CLOCK_MONOTONIC, and returns the figures."""
    reader = MonitorReader(servers)
    try:
        time.sleep(0.5)  # past the reader's start
        since = time.monotonic()
        readings, changes = grab_screen(servers, seconds, window.geometry())
    finally:
        samples, arrivals = reader.stop()
    clock = SoundClock(arrivals, since)
    lag = capture_lag(readings, changes)
    return SyncFigures(offsets(flare_times(readings, lag), click_times(samples, clock)), lag, clock.latency)


class LiveCase(unittest.TestCase):
    """One X server and one sound server for the test class; a sound file to play."""
    screen = "800x600"
    rate = 44100
    sound_server = Servers  # or PipeWireServers

    @classmethod
    def setUpClass(cls):
        cls.servers = cls.sound_server(cls.screen)
        cls.work = os.path.join(cls.servers.dir, "work")
        os.makedirs(cls.work)
        cls.song = os.path.join(cls.work, "song.wav")
        write_wav(cls.song, cls.rate, 12, music(cls.rate))

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()

    def setUp(self):
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            window.stop()

    def start(self, command, *args, env=None, quiet=True, settings=None):
        window = Window(self.servers, command, *args, *(["-q"] if quiet else []), env=env, settings=settings)
        self.windows.append(window)
        return window.find()

    def play(self, *args, **kwargs):
        return self.start("play", *args, **kwargs)

    def listen(self, *args, **kwargs):
        return self.start("listen", *args, **kwargs)

    def settle(self, window, quiet_seconds=0.4, timeout=10):
        """Waits until no new frame has been shown for a while (paused): the frame log's lines."""
        deadline = time.monotonic() + timeout
        count, since = len(window.frames()), time.monotonic()
        while time.monotonic() - since < quiet_seconds:
            if time.monotonic() > deadline:
                raise AssertionError("frames kept coming")
            time.sleep(0.05)
            now = len(window.frames())
            if now != count:
                count, since = now, time.monotonic()
        return window.frames()

    def assertShowsOffline(self, window, audio, rate, first, width, height):
        expected = offline_frame(self.work, audio, rate, first, width, height)
        self.assertIsNone(differences(window.grab(), expected), "frame at sample %d, %dx%d" % (first, width, height))

    def assertOneLine(self, result_stderr, *words):
        lines = result_stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result_stderr)
        self.assertTrue(lines[0].startswith("vortiga: "), lines[0])
        for word in words:
            self.assertIn(word, lines[0])
        return lines[0]
