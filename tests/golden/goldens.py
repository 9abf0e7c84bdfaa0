# SPDX-License-Identifier: GPL-2.0-or-later
"""Golden frames: the cases, their snapshots and backgrounds, and the
checksums pinned for them.

The expected frames come from the Python model in tests/model, written from
the frame's rules on their own and never from the C++ module's output. Run
this file to re-derive them (after a deliberate change of what a frame
looks like): it rewrites cases.txt and the expected PNGs beside it.
"""
import hashlib
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# name, width, height, pitch, background, snapshot maker, spectrum bytes (1031, 1040, 1288, 1295)
CASES = [
    ("music-640x480", 640, 480, 640, "zero", "music", (200, 100, 120, 230)),
    ("music-641x481-pitch648", 641, 481, 648, "pattern", "music2", (255, 255, 90, 40)),
    ("loud-320x200-equal-groups", 320, 200, 320, "pattern", "loud", (180, 120, 180, 120)),
    ("quiet-97x61-pitch100-group-a", 97, 61, 100, "zero", "quiet", (255, 64, 0, 255)),
    ("full-40x30", 40, 30, 40, "pattern", "music", (255, 255, 255, 255)),
    ("tiny-7x5-pitch9", 7, 5, 9, "pattern", "loud", (255, 255, 255, 255)),
    ("six-6x6-threshold", 6, 6, 6, "zero", "music2", (255, 255, 254, 255)),
]


def background_word(x, y):
    """A patterned background: 8 x 8 checks over a slow gradient, every byte in play."""
    check = ((x >> 3) ^ (y >> 3)) & 1
    return (0x5A000000 * check + 0x21000000) | (x & 0xFF) << 16 | ((x ^ y) & 0xF0) << 8 | (y & 0xFF)


def make_snapshot(kind, spectrum):
    """A 1296-byte snapshot with waveforms that look like music."""
    data = bytearray(1296)
    seed = sum(map(ord, kind))

    def noise():
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        return (seed >> 8) % 2001 - 1000

    for channel in range(2):
        for k in range(256):
            t = k / 256.0
            if kind == "music":
                v = 14000 * math.sin(2 * math.pi * (2 + channel) * t) + 5000 * math.sin(2 * math.pi * 9 * t + channel)
            elif kind == "music2":
                v = 9000 * math.sin(2 * math.pi * 5 * t + 0.3 * channel) + 7000 * math.sin(2 * math.pi * 13 * t)
            elif kind == "loud":
                v = 40000 * math.sin(2 * math.pi * (3 - channel) * t)  # clipped at full scale
            else:
                v = 1500 * math.sin(2 * math.pi * 4 * t + channel)
            v += 3 * noise()
            sample = max(-32768, min(32767, int(v)))
            struct.pack_into("<h", data, 4 + 512 * channel + 2 * k, sample)
    for i in range(268):
        data[1028 + i] = max(0, min(255, int(220 / (1 + i / 30.0)) + noise() % 7))
    data[1031], data[1040], data[1288], data[1295] = spectrum
    return bytes(data)


def initial_words(width, height, pitch, background):
    words = height * pitch if height > 0 and pitch > 0 else 0
    if background == "zero":
        return [0] * words
    return [background_word(i % pitch, i // pitch) for i in range(words)]


def frame_bytes(words):
    return struct.pack("<%dI" % len(words), *words)


def checksum(words):
    return hashlib.sha256(frame_bytes(words)).hexdigest()


def read_cases():
    """[(name, width, height, pitch, background, sha256)] as pinned in cases.txt."""
    cases = []
    with open(os.path.join(HERE, "cases.txt")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, w, h, p, background, digest = line.split()
                cases.append((name, int(w), int(h), int(p), background, digest))
    return cases


def write_png(path, words, width, height):
    """RGBA PNG of a width x height word grid, alpha holding each word's top byte, so it is lossless."""
    raw = bytearray()
    previous = bytes(4 * width)
    for y in range(height):
        row = bytearray()
        for word in words[y * width:(y + 1) * width]:
            row += bytes(((word >> 16) & 0xFF, (word >> 8) & 0xFF, word & 0xFF, word >> 24))
        # Filter "Up": each byte less the one above it, which suits the backgrounds' gradients.
        raw.append(2)
        raw += bytes((a - b) & 0xFF for a, b in zip(row, previous))
        previous = row

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 9)))
        f.write(chunk(b"IEND", b""))


def main():
    sys.path.insert(0, os.path.join(HERE, "..", "model"))
    import vortiga_model

    lines = ["# name width height pitch background sha256-of-the-output-words (little-endian, height x pitch)"]
    for name, width, height, pitch, background, kind, spectrum in CASES:
        snapshot = make_snapshot(kind, spectrum)
        with open(os.path.join(HERE, name + ".snap"), "wb") as f:
            f.write(snapshot)
        words = initial_words(width, height, pitch, background)
        assert vortiga_model.draw_frame(words, width, height, pitch, snapshot) == 1
        # The picture spans the whole pitch, so the padding is pinned too.
        write_png(os.path.join(HERE, name + ".png"), words, pitch, height)
        lines.append("%s %d %d %d %s %s" % (name, width, height, pitch, background, checksum(words)))
    with open(os.path.join(HERE, "cases.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
