# SPDX-License-Identifier: GPL-2.0-or-later
"""Sound files for the scripted tests: WAV files of 16-bit or 32-bit float
samples, written from frames of samples in -1 ... 1."""
import struct
import wave


def write_wav(path, rate, frames, sample_format="s16"):
    """Writes `frames` (lists of one sample a channel) at `rate`; returns
    the bytes of the data chunk."""
    channels = len(frames[0])
    if sample_format == "s16":
        data = b"".join(struct.pack(f"<{channels}h", *(int(v * 32767) for v in f)) for f in frames)
        with wave.open(path, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(2)
            w.setframerate(rate)
            w.writeframes(data)
        return data
    data = b"".join(struct.pack(f"<{channels}f", *f) for f in frames)
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)  # IEEE float
    with open(path, "wb") as out:
        out.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 12 + 8 + len(data)) + b"WAVE")
        out.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        out.write(b"fact" + struct.pack("<II", 4, len(frames)))
        out.write(b"data" + struct.pack("<I", len(data)) + data)
    return data


def wav_data(path):
    """The bytes of a WAV file's data chunk."""
    with open(path, "rb") as f:
        blob = f.read()
    at = 12
    while at + 8 <= len(blob):
        kind, size = blob[at:at + 4], struct.unpack("<I", blob[at + 4:at + 8])[0]
        if kind == b"data":
            return blob[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise AssertionError(f"{path} has no data chunk")
