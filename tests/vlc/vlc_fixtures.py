# SPDX-License-Identifier: GPL-2.0-or-later
"""What the VLC tests share: the real cvlc with our plug-in from the build
(and VLC's own plug-ins), run as nobody when we are root (VLC refuses root),
writing its pictures through the yuv video output and its sound through the
file audio output; sound files; the pictures and the frame log read back;
the offline render's frames as the same 32-bit words."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import sound_files  # noqa: E402
from sound_files import wav_data  # noqa: E402,F401  (the tests take it from here)
import system_folders  # noqa: E402

system_folders.share()

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
TOOL = os.path.join(NATIVE, "vortiga")
PLUGIN_DIR = os.environ["VORTIGA_VLC_PLUGIN_DIR"]
NOT_A_MODULE = os.environ.get("VORTIGA_NOT_A_MODULE", "")
CVLC = shutil.which("cvlc") or "/usr/bin/cvlc"
MICROSECONDS = 1_000_000


def as_nobody():
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def scratch():
    """A temporary folder nobody may write in."""
    folder = tempfile.TemporaryDirectory()
    os.chmod(folder.name, 0o777)
    return folder


def tone(rate, channels, seconds):
    """A chord on the left, a beat on the right, a sweep to keep every frame
    unlike the one before (and quiet other channels)."""
    frames = []
    for i in range(int(rate * seconds)):
        t = i / rate
        left = 0.5 * math.sin(2 * math.pi * 110 * t) + 0.2 * math.sin(2 * math.pi * (300 + 400 * t) * t)
        right = 0.7 * math.sin(2 * math.pi * 90 * t) * math.exp(-(t % 0.25) * 12)
        frames.append([left, right, 0.1, 0.1, 0.1, 0.1][:channels] if channels > 1 else [left])
    return frames


def write_wav(path, rate, channels, seconds, sample_format="s16"):
    """A WAV file of the tone, 16-bit or 32-bit float; returns its sample data."""
    return sound_files.write_wav(path, rate, tone(rate, channels, seconds), sample_format)


def first_sample(n, rate, fps=30):
    """Frame n's first sample, as the core counts it."""
    return n * rate // fps


class Vlc:
    """One run of cvlc over `inputs`, its pictures in a yuv file, its sound
    in a WAV file and the plug-in's frame log, all in `folder`."""

    def __init__(self, folder, inputs, options=(), size=None, background="clear", audio_format="s16",
                 interface=None, visual="vortiga"):
        self.folder = folder
        self.yuv = os.path.join(folder, "pictures.yuv")
        self.sound = os.path.join(folder, "sound.wav")
        self.frame_log = os.path.join(folder, "frames.log")
        command = [CVLC, "--no-plugins-cache", "--verbose=2", "--no-video-title-show", "--no-drop-late-frames",
                   f"--audio-visual={visual}", f"--vortiga-background={background}",
                   f"--vortiga-frame-log={self.frame_log}",
                   "--aout=afile", f"--audiofile-file={self.sound}", f"--audiofile-format={audio_format}",
                   "--vout=yuv", "--yuv-chroma=RV32", f"--yuv-file={self.yuv}"]
        if size:
            command += [f"--effect-width={size[0]}", f"--effect-height={size[1]}"]
        if interface:
            command += ["-I", interface]
        self.command = [*as_nobody(), *command, *options, *inputs, "vlc://quit"]
        self.env = dict(os.environ, VLC_PLUGIN_PATH=PLUGIN_DIR, HOME=folder, XDG_CONFIG_HOME=folder,
                        XDG_DATA_HOME=folder, XDG_CACHE_HOME=folder, XDG_RUNTIME_DIR=folder)
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def run(self, timeout=120):
        result = subprocess.run(self.command, env=self.env, capture_output=True, text=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        self.log = result.stdout + result.stderr
        if result.returncode != 0:
            raise AssertionError(f"cvlc failed ({result.returncode}):\n{self.log[-3000:]}")
        return self

    def start(self):
        """Starts it with its standard input a pipe, for the rc interface
        (which quits VLC when its input ends), its messages into a file."""
        self.output = open(os.path.join(self.folder, "vlc.out"), "w+")
        self.process = subprocess.Popen(self.command, env=self.env, stdin=subprocess.PIPE, stdout=self.output,
                                        stderr=subprocess.STDOUT, text=True)
        return self.process

    def logged_frames(self):
        """How many pictures the frame log holds so far."""
        try:
            with open(self.frame_log) as f:
                return sum(1 for line in f if line[0].isdigit())
        except FileNotFoundError:
            return 0

    def wait_for_frames(self, count, timeout=30):
        deadline = time.monotonic() + timeout
        while self.logged_frames() < count:
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise AssertionError(f"fewer than {count} pictures logged")
            time.sleep(0.02)

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def finish(self, timeout=120):
        """Waits for the play list's end, then reads what VLC said."""
        try:
            self.process.wait(timeout=timeout)
        finally:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        self.output.seek(0)
        self.log = self.output.read()
        self.output.close()
        if self.process.returncode != 0:
            raise AssertionError(f"cvlc failed ({self.process.returncode}):\n{self.log[-3000:]}")
        return self

    def pictures(self):
        """The yuv output's header fields and its pictures, each as bytes."""
        with open(self.yuv, "rb") as f:
            blob = f.read()
        header, _, rest = blob.partition(b"\n")
        fields = header.decode().split()
        width = int(next(v[1:] for v in fields if v.startswith("W")))
        height = int(next(v[1:] for v in fields if v.startswith("H")))
        size = width * height * 4
        pictures, at = [], 0
        while at < len(rest):
            if rest[at:at + 6] != b"FRAME\n":
                raise AssertionError(f"no FRAME mark at byte {at} of the pictures")
            pictures.append(rest[at + 6:at + 6 + size])
            at += 6 + size
        if pictures and len(pictures[-1]) != size:
            raise AssertionError("the last picture is cut short")
        return fields, pictures

    def opens(self):
        """The frame log: for each time the filter opened, its `open` fields
        and its pictures as (run, frame, first, date, crc) tuples."""
        opens = []
        with open(self.frame_log) as f:
            for line in f:
                if line.startswith("open "):
                    words = line.split()[1:]
                    opens.append((dict(zip(words[::2], words[1::2])), []))
                elif line[0].isdigit():
                    run, frame, first, date, crc = line.split()
                    opens[-1][1].append((int(run), int(frame), int(first), int(date), crc))
        return opens


def crc(picture):
    return f"{zlib.crc32(picture):08x}"


def match_pictures(testcase, pictures, logged):
    """Every picture the video output wrote is the next one logged, or the one
    before it shown again (VLC shows the last picture again when no new one
    is due): no picture lost, none out of order. Returns, for each picture,
    the index of its log line, and how many were shown again."""
    at, shown_again, indices = 0, 0, []
    for i, picture in enumerate(pictures):
        digest = crc(picture)
        if at < len(logged) and digest == logged[at][4]:
            indices.append(at)
            at += 1
        elif at > 0 and digest == logged[at - 1][4]:
            indices.append(at - 1)
            shown_again += 1
        else:
            known = [k for k, entry in enumerate(logged) if entry[4] == digest]
            testcase.fail(f"picture {i} ({digest}) is neither logged picture {at} nor the one before it; "
                          f"it is logged as {[logged[k][:3] for k in known] or 'none'}")
    testcase.assertEqual(at, len(logged), f"only {at} of the {len(logged)} logged pictures were written")
    return indices, shown_again


def render_words(audio, width, height, background="clear", fps=30, start=None, duration=None):
    """`vortiga render`'s frames as 0x00RRGGBB words in little-endian bytes,
    as VLC's RV32 pictures hold them."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "frames") + "/"
        command = [TOOL, "render", audio, "-o", out, "--size", f"{width}x{height}", "--fps", str(fps),
                   "--background", background, "-q"]
        if start is not None:
            command += ["--start", f"{start:.17g}"]
        if duration is not None:
            command += ["--duration", f"{duration:.17g}"]
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"render failed: {result.stderr}")
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(out, "frame-%06d.png"), "-f", "rawvideo",
                              "-pix_fmt", "bgr0", "-"], capture_output=True, check=True).stdout
    words = bytearray(raw)
    words[3::4] = bytes(len(words) // 4)  # ffmpeg's padding is 0xff, the plug-in's 0
    raw = bytes(words)
    size = width * height * 4
    return [raw[i:i + size] for i in range(0, len(raw), size)]
