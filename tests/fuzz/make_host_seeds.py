# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the seeds of the host input fuzzer: small sound files of every kind
the renderer reads, whole, cut short and with a lying header, and the frame
command's files, right and wrong. Sounds are made with ffmpeg where Python's
own wave module cannot write them. Findings are kept beside these as they are.

Layout of a sound seed: byte 0 even (2 for libavformat, 0 for libsndfile), the file's bytes, then read backwards
from the end the frames per second, the first sample and four frame steps.
Layout of a frame seed: byte 0 odd, the snapshot file's bytes then the
starting buffer's, then read backwards the width, the height (each twice the
value, as a signed byte) and a 16-bit layout: bit 0 a pitch is given (twice
it in the high byte), bit 1 a starting buffer is given, bits 2 to 7 the
snapshot file's length above 1264.
"""
import io
import math
import os
import struct
import subprocess
import tempfile
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "host_seeds")


def tone(rate, frames, channels, width):
    samples = []
    for i in range(frames):
        for c in range(channels):
            v = math.sin(2 * math.pi * 440 * (c + 1) * i / rate)
            samples.append(int(v * (127 if width == 1 else 32767)))
    if width == 1:
        return bytes((s + 128) & 0xFF for s in samples)
    return struct.pack("<%dh" % len(samples), *samples)


def wav(rate=8000, frames=400, channels=2, width=2):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        w.writeframes(tone(rate, frames, channels, width))
    return buffer.getvalue()


def encoded(extension, *codec):
    with tempfile.TemporaryDirectory() as d:
        source, target = os.path.join(d, "in.wav"), os.path.join(d, "out." + extension)
        with open(source, "wb") as f:
            f.write(wav(rate=8000, frames=800, channels=2))
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", source, *codec, target], check=True)
        with open(target, "rb") as f:
            return f.read()


def streamed_wav():
    """A WAV as ffmpeg writes it to a pipe: both sizes 0xFFFFFFFF."""
    return subprocess.run(["ffmpeg", "-v", "error", "-f", "s16le", "-ar", "8000", "-ac", "2", "-i", "-",
                           "-f", "wav", "-bitexact", "-"], input=wav(rate=8000, frames=800, channels=2)[44:],
                          capture_output=True, check=True).stdout


def sound_seed(data, fps=60, first=0, steps=0x01020304, libav=False):
    return (b"\2" if libav else b"\0") + data + struct.pack(">I", steps)[::-1] + struct.pack("<h", first) + bytes([fps])


def frame_seed(width, height, snapshot_length, buffer=None, pitch=None):
    layout = (snapshot_length - 1264) << 2 | (2 if buffer is not None else 0) | (1 if pitch is not None else 0)
    layout |= ((2 * pitch) & 0xFF) << 8 if pitch is not None else 0
    snapshot = bytes((i * 7) & 0xFF for i in range(snapshot_length))
    return (b"\1" + snapshot + (buffer or b"") + struct.pack("<H", layout) +
            bytes([(2 * height) & 0xFF, (2 * width) & 0xFF]))


def words(count):
    return struct.pack("<%dI" % count, *((i * 2654435761) & 0xFFFFFFFF for i in range(count)))


def seeds():
    whole = wav()
    lying = bytearray(whole)
    struct.pack_into("<I", lying, 40, 10 ** 6)  # the data chunk announces far more than it holds
    yield "wav-16-bit-stereo", sound_seed(whole)
    yield "wav-8-bit-mono", sound_seed(wav(channels=1, width=1), fps=1, steps=0x3F3F3F3F)
    yield "wav-six-channels", sound_seed(wav(channels=6, frames=200), fps=240)
    yield "wav-44100", sound_seed(wav(rate=44100, frames=3000), fps=25, first=-300)
    yield "wav-cut-short", sound_seed(whole[:len(whole) // 2])
    yield "wav-lying-header", sound_seed(bytes(lying))
    yield "wav-header-only", sound_seed(whole[:44])
    yield "flac", sound_seed(encoded("flac"))
    yield "ogg-vorbis", sound_seed(encoded("ogg", "-c:a", "libvorbis", "-q:a", "0"))
    yield "aiff", sound_seed(encoded("aiff"))
    yield "au", sound_seed(encoded("au"))
    yield "mp3", sound_seed(encoded("mp3", "-b:a", "32k"))
    yield "not-audio", sound_seed(b"this is not a sound file at all")
    yield "av-m4a-aac", sound_seed(encoded("m4a", "-c:a", "aac", "-b:a", "32k"), libav=True)
    yield "av-m4a-alac", sound_seed(encoded("m4a", "-c:a", "alac"), libav=True)
    yield "av-wav-streamed", sound_seed(streamed_wav(), libav=True)
    yield "av-cut-short", sound_seed(encoded("m4a", "-c:a", "aac", "-b:a", "32k")[:600], libav=True)
    yield "av-not-audio", sound_seed(b"this is not a sound file at all", libav=True)
    yield "frame-four-by-four", frame_seed(4, 4, 1296, words(16))
    yield "frame-padded-rows", frame_seed(7, 5, 1296, words(45), pitch=9)
    yield "frame-no-buffer", frame_seed(40, 30, 1327)
    yield "frame-snapshot-short", frame_seed(4, 4, 1295, words(16))
    yield "frame-buffer-short", frame_seed(4, 4, 1296, words(15))
    yield "frame-pitch-below-width", frame_seed(6, 3, 1296, words(15), pitch=5)
    yield "frame-nothing-to-draw", frame_seed(-3, 5, 1296, b"", pitch=0)


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
