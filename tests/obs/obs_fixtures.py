# SPDX-License-Identifier: GPL-2.0-or-later
"""What the OBS tests share: an X server of their own (Xvfb) for OBS's
OpenGL, the harness that drives real libobs headless, a sound file whose every
stretch of samples is unique (so a frame's samples can be found in it), and
readers for what the harness records: OBS's raw video frames, its mixed audio,
its log, and the Vortiga source's frame log."""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import system_folders  # noqa: E402

system_folders.share()

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
TOOL = os.path.join(NATIVE, "vortiga")
PLUGIN_DIR = os.environ["VORTIGA_OBS_PLUGIN_DIR"]
HARNESS = os.environ["VORTIGA_OBS_HARNESS"]
RATE = 48000
KEY = 8  # samples that name a place in the sound file


class Xvfb:
    """An X server on a display number it picks itself."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="vortiga-obs-x-")
        read, write = os.pipe()
        self.log = open(os.path.join(self.dir, "xvfb.log"), "w")
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "640x480x24",
                                         "-nolisten", "tcp"], pass_fds=(write,), stdout=self.log,
                                        stderr=subprocess.STDOUT)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise AssertionError("Xvfb did not start; see " + os.path.join(self.dir, "xvfb.log"))
        self.display = ":" + number

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


def write_wav(path, seconds=3.0, seed=7):
    """Stereo 16-bit at 48 kHz: a tone and a beat under noise, so no stretch of KEY samples repeats."""
    r = random.Random(seed)
    frames = bytearray()
    for i in range(int(RATE * seconds)):
        t = i / RATE
        left = 0.4 * math.sin(2 * math.pi * 110 * t) + 0.2 * (r.random() - 0.5)
        right = 0.5 * math.sin(2 * math.pi * 90 * t) * math.exp(-(t % 0.25) * 12) + 0.1 * (r.random() - 0.5)
        frames += struct.pack("<hh", int(left * 32767), int(right * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    return path


class SoundIndex:
    """Where in a WAV a stretch of left-channel samples lies."""

    def __init__(self, path):
        with wave.open(path) as w:
            data = w.readframes(w.getnframes())
        self.left = struct.unpack("<%dh" % (len(data) // 2), data)[0::2]
        self.places = {}
        for i in range(len(self.left) - KEY):
            self.places.setdefault(tuple(self.left[i:i + KEY]), i)

    def find(self, samples):
        return self.places.get(tuple(samples[:KEY]))


def run(scenario, work, xvfb, *settings, frame_log=True, env=None):
    """Runs the harness; returns its standard output. Its files are in `work`."""
    os.makedirs(work, exist_ok=True)
    home = os.path.join(work, "home")
    os.makedirs(home, exist_ok=True)
    environment = dict(os.environ, DISPLAY=xvfb.display, LIBGL_ALWAYS_SOFTWARE="1", HOME=home,
                       XDG_CONFIG_HOME=os.path.join(home, ".config"))
    environment.pop("VORTIGA_FRAME_LOG", None)
    if frame_log:
        environment["VORTIGA_FRAME_LOG"] = os.path.join(work, "frames.log")
    environment.update(env or {})
    args = [HARNESS, scenario, work, "plugin=" + PLUGIN_DIR] + list(settings)
    done = subprocess.run(args, env=environment, capture_output=True, text=True, timeout=240)
    if done.returncode != 0:
        raise AssertionError("the harness failed (%d): %s\n%s\nOBS's log:\n%s" % (
            done.returncode, " ".join(args), done.stderr, read_text(os.path.join(work, "obs.log"))))
    return done.stdout


def read_text(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def video_frames(work):
    """OBS's raw output: (timestamp, width, height, BGRA bytes) for each frame."""
    frames = []
    with open(os.path.join(work, "video.bin"), "rb") as f:
        while True:
            head = f.read(16)
            if len(head) < 16:
                return frames
            stamp, width, height = struct.unpack("<QII", head)
            frames.append((stamp, width, height, f.read(width * height * 4)))


def audio_buffers(work):
    """OBS's mixed output: (timestamp, left, right) for each buffer, floats."""
    buffers = []
    with open(os.path.join(work, "audio.bin"), "rb") as f:
        while True:
            head = f.read(12)
            if len(head) < 12:
                return buffers
            stamp, count = struct.unpack("<QI", head)
            left = struct.unpack("<%df" % count, f.read(4 * count))
            right = struct.unpack("<%df" % count, f.read(4 * count))
            buffers.append((stamp, left, right))


def frame_log(work):
    """The Vortiga sources' frames, as dicts."""
    frames = []
    for line in read_text(os.path.join(work, "frames.log")).splitlines():
        if line.startswith("#"):
            continue
        fields = line.split(" ", 7)
        snapshot = bytes.fromhex(fields[6])
        frames.append({"video_ns": int(fields[0]), "first": int(fields[1]), "first_ns": int(fields[2]),
                       "late": fields[3] == "1", "width": int(fields[4]), "height": int(fields[5]),
                       "snapshot": snapshot, "left": struct.unpack("<%dh" % KEY, snapshot[4:4 + 2 * KEY]),
                       "source": fields[7]})
    return frames


def phases(work):
    """The harness's phases: [(name, start_ns)] in order."""
    out = []
    for line in read_text(os.path.join(work, "phases.txt")).splitlines():
        name, stamp = line.split()
        out.append((name, int(stamp)))
    return out


def in_phase(marks, name, stamp, settle_ns=200_000_000):
    """Whether `stamp` falls in phase `name`, at least `settle_ns` after it began."""
    for (n, start), (_, end) in zip(marks, marks[1:]):
        if n == name:
            return start + settle_ns <= stamp < end
    return False


def output_left_at(buffers, stamp):
    """KEY samples of OBS's mixed left channel from the one heard at `stamp`, as 16-bit, or None."""
    for i, (start, left, _) in enumerate(buffers):
        end = start + len(left) * 1_000_000_000 // RATE
        if start <= stamp < end:
            offset = (stamp - start) * RATE // 1_000_000_000
            samples = list(left[offset:])
            for _, more, _ in buffers[i + 1:i + 3]:
                samples += more
            return [int(round(v * 32768)) for v in samples[:KEY]]
    return None


def offline(work, wav, first, width, height):
    """`vortiga render`'s snapshot and frame (rows of 0x00RRGGBB words) for sample `first` of `wav`."""
    snapshot = os.path.join(work, "render-%d.bin" % first)
    still = os.path.join(work, "render-%d.png" % first)
    subprocess.run([TOOL, "render", wav, "--start", "%.17g" % (first / RATE), "--still", "0", "--background",
                    "clear", "--size", "%dx%d" % (width, height), "--snapshot-out", snapshot, "-o", still, "-q"],
                   check=True, capture_output=True)
    os.remove(still)
    return read_bytes(snapshot), drawn(work, snapshot, width, height)


def drawn(work, snapshot, width, height):
    """The module's frame for a snapshot file on a black buffer, as a list of words."""
    out = os.path.join(work, "drawn.bin")
    subprocess.run([TOOL, "frame", "--snapshot", snapshot, "--width", str(width), "--height", str(height),
                    "--out", out], check=True, capture_output=True)
    words = struct.unpack("<%dI" % (width * height), read_bytes(out))
    os.remove(out)
    return [w & 0xFFFFFF for w in words]


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def words_of(bgra):
    """BGRA bytes as 0xAARRGGBB words."""
    return struct.unpack("<%dI" % (len(bgra) // 4), bgra)


def differences(actual, expected, width):
    """None when equal; else how many pixels differ and the first."""
    bad = [(i, a, e) for i, (a, e) in enumerate(zip(actual, expected)) if a != e]
    if len(actual) != len(expected):
        return "%d pixels in OBS's frame, %d offline" % (len(actual), len(expected))
    if not bad:
        return None
    i, a, e = bad[0]
    return "%d pixels differ; the first at (%d, %d): 0x%08x from OBS, 0x%06x offline" % (
        len(bad), i % width, i // width, a, e)
