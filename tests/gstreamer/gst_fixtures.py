# SPDX-License-Identifier: GPL-2.0-or-later
"""What the GStreamer tests share: a GStreamer that sees our plug-in from the
build and nothing from the user's own plug-in folder, sound files, the
offline render's frames, and the element's frames from a real pipeline."""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import sound_files  # noqa: E402
import system_folders  # noqa: E402

system_folders.share()

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
TOOL = os.path.join(NATIVE, "vortiga")
PLUGIN_DIR = os.environ["VORTIGA_GST_PLUGIN_DIR"]
SYSTEM_PLUGINS = os.environ["VORTIGA_GST_SYSTEM_PLUGINS"]
SECOND = 1_000_000_000

# A registry of our own, so tests running side by side share none, and only
# the system's plug-ins and the build's: an installed copy in the user's
# folder must not stand in for the one under test.
_registry = tempfile.TemporaryDirectory()
os.environ["GST_REGISTRY"] = os.path.join(_registry.name, "registry.bin")
os.environ["GST_PLUGIN_PATH"] = PLUGIN_DIR
os.environ["GST_PLUGIN_SYSTEM_PATH"] = SYSTEM_PLUGINS
os.environ.pop("GST_PLUGIN_PATH_1_0", None)

import gi  # noqa: E402  (after the environment GStreamer reads at init)

gi.require_version("Gst", "1.0")
from gi.repository import Gst  # noqa: E402

Gst.init(None)


def tone(rate, channels, seconds):
    """A chord on the left, a beat on the right (and quiet other channels):
    enough for the traces, the spectrum and both ring groups to move."""
    frames = []
    for i in range(int(rate * seconds)):
        t = i / rate
        left = 0.5 * math.sin(2 * math.pi * 110 * t) + 0.2 * math.sin(2 * math.pi * 660 * t)
        right = 0.7 * math.sin(2 * math.pi * 90 * t) * math.exp(-(t % 0.25) * 12)
        frames.append([left, right, 0.1, 0.1, 0.1, 0.1][:channels] if channels > 1 else [left])
    return frames


def write_wav(path, rate, channels, seconds, sample_format="s16"):
    """A WAV file of 16-bit or 32-bit float samples."""
    sound_files.write_wav(path, rate, tone(rate, channels, seconds), sample_format)
    return path


def frame_time(n, num, den):
    """Frame n's time in nanoseconds, rounded down, as GStreamer scales it."""
    return n * den * SECOND // num


def render_frames(audio, width, height, fps, background="fade", folder=None):
    """`vortiga render`'s frames as rgb24 bytes, one per frame."""
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "frames") + "/"
        result = subprocess.run([TOOL, "render", audio, "-o", out, "--size", f"{width}x{height}", "--fps",
                                 str(fps), "--background", background, "-q"], capture_output=True, text=True)
        if result.returncode != 0:
            raise AssertionError(f"render failed: {result.stderr}")
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", os.path.join(out, "frame-%06d.png"), "-f", "rawvideo",
                              "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
        if folder:
            shutil.copytree(out, folder, dirs_exist_ok=True)
    size = width * height * 3
    return [raw[i:i + size] for i in range(0, len(raw), size)]


def png_rgb24(path):
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def as_rgb(frame, video_format):
    """A BGRx or xRGB frame of the element as rgb24 bytes."""
    rgb = bytearray(len(frame) // 4 * 3)
    first = {"BGRx": (2, 1, 0), "xRGB": (1, 2, 3)}[video_format]
    for channel, offset in enumerate(first):
        rgb[channel::3] = frame[offset::4]
    return bytes(rgb)


class Frame:
    def __init__(self, buffer, caps, segment=None):
        ok, info = buffer.map(Gst.MapFlags.READ)
        assert ok
        self.data = bytes(info.data)
        buffer.unmap(info)
        self.pts = buffer.pts
        self.duration = buffer.duration
        self.discont = buffer.has_flags(Gst.BufferFlags.DISCONT)
        self.caps = caps.to_string()
        self.segment_base = segment.base if segment is not None else None


class Run:
    """A pipeline (a description, or one made already) and its appsink (the
    one named `out` unless given), its frames pulled as they come."""

    def __init__(self, pipeline, sink=None):
        self.pipeline = Gst.parse_launch(pipeline) if isinstance(pipeline, str) else pipeline
        self.sink = sink or self.pipeline.get_by_name("out")
        self.bus = self.pipeline.get_bus()
        self.frames = []
        self.messages = []

    def element(self, name):
        return self.pipeline.get_by_name(name)

    def start(self, state=Gst.State.PLAYING):
        if self.pipeline.set_state(state) == Gst.StateChangeReturn.FAILURE:
            self.raise_error()

    def wait_async_done(self, timeout=30):
        message = self.bus.timed_pop_filtered(timeout * Gst.SECOND,
                                              Gst.MessageType.ASYNC_DONE | Gst.MessageType.ERROR)
        if message is None or message.type == Gst.MessageType.ERROR:
            self.raise_error(message)

    def raise_error(self, message=None):
        message = message or self.bus.pop_filtered(Gst.MessageType.ERROR)
        self.stop()
        if message is None:
            raise AssertionError("the pipeline failed without an error message")
        error, debug = message.parse_error()
        raise GstError(message.src.get_name(), error.message, debug)

    def collect(self, timeout=120):
        """Pulls every frame up to EOS; raises GstError on an error message."""
        deadline = time.monotonic() + timeout
        while True:
            sample = self.sink.emit("try-pull-sample", Gst.SECOND // 10)
            if sample is not None:
                self.frames.append(Frame(sample.get_buffer(), sample.get_caps(), sample.get_segment()))
                continue
            message = self.bus.pop_filtered(Gst.MessageType.ERROR | Gst.MessageType.QOS)
            while message is not None:
                if message.type == Gst.MessageType.ERROR:
                    self.raise_error(message)
                self.messages.append(message)
                message = self.bus.pop_filtered(Gst.MessageType.ERROR | Gst.MessageType.QOS)
            if self.sink.get_property("eos"):
                return self.frames
            if time.monotonic() > deadline:
                self.stop()
                raise AssertionError(f"no EOS within {timeout} s ({len(self.frames)} frames)")

    def stop(self):
        self.pipeline.set_state(Gst.State.NULL)


class Feed(Run):
    """vortiga with its sink pad fed by hand, from the calling thread, with
    stereo 16-bit samples at 48 kHz (or another rate set later): buffers of any size at any stamp, and
    events between them exactly where a test wants them."""

    RATE = 48000

    def __init__(self, properties, caps):
        super().__init__(f"vortiga name=v {properties} ! {caps} ! "
                         "appsink name=out sync=false wait-on-eos=false")  # EOS comes from the thread that pulls
        self.start()
        self.pad = Gst.Pad.new("feed", Gst.PadDirection.SRC)
        self.pad.link(self.element("v").get_static_pad("sink"))
        self.pad.set_active(True)
        self.pad.push_event(Gst.Event.new_stream_start("feed"))
        self.rate = self.RATE
        self.caps(self.RATE)
        self.segment()

    def caps(self, rate):
        """Stereo 16-bit samples at `rate` from here on."""
        self.rate = rate
        return self.pad.push_event(Gst.Event.new_caps(Gst.Caps.from_string(
            f"audio/x-raw,format=S16LE,layout=interleaved,rate={rate},channels=2")))

    def segment(self, base=0):
        """A time segment from 0, its running time starting at `base`."""
        segment = Gst.Segment()
        segment.init(Gst.Format.TIME)
        segment.base = base
        return self.pad.push_event(Gst.Event.new_segment(segment))

    def push(self, data, first, discont=False):
        """Stereo 16-bit frames `data`, the first of them sample `first` (None: no
        timestamp), marked DISCONT or not; the flow result."""
        buffer = Gst.Buffer.new_wrapped(data)
        if first is not None:  # else unstamped
            buffer.pts = first * SECOND // self.rate
        if discont:
            buffer.set_flags(Gst.BufferFlags.DISCONT)
        return self.pad.push(buffer)

    def finish(self):
        self.pad.push_event(Gst.Event.new_eos())
        return self.collect()


class GstError(Exception):
    def __init__(self, element, message, debug):
        super().__init__(f"{element}: {message} ({debug})")
        self.element, self.message, self.debug = element, message, debug


def frames_of(description, timeout=120):
    run = Run(description)
    run.start()
    try:
        return run.collect(timeout)
    finally:
        run.stop()


def frames_covering(samples, rate, num, den=1):
    """The frames a render draws of `samples` samples: those starting inside them."""
    per = den * rate
    return -(-samples * num // per)


def first_sample(n, rate, num, den=1):
    return n * den * rate // num


def launch(*pipeline, timeout=60):
    """gst-launch-1.0 on the words of a pipeline."""
    return subprocess.run(["gst-launch-1.0", "-q", *pipeline], capture_output=True, text=True, timeout=timeout)
