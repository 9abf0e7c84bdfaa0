# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the frame seeds of the fuzz corpus: the edge cases of the frame
rules, each as the input bytes the harness reads. Run it after changing the
harness's input layout; findings are kept beside these as they are.

Layout: byte 0 even (a frame); the next 1296 bytes are the snapshot; then,
read backwards from the end, width, height and pitch (32 bits each), the
spectrum bytes 1031, 1040, 1288 and 1295, and the seed of the starting pixels.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


def seed_bytes(width, height, pitch, spectrum=(0, 0, 0, 0), samples=None, pixel_seed=1):
    snapshot = bytearray(1296)
    if samples is not None:
        struct.pack_into("<512h", snapshot, 4, *samples)
    tail = struct.pack("<I", pixel_seed) + bytes(reversed(spectrum)) + struct.pack("<iii", pitch, height, width)
    return b"\0" + bytes(snapshot) + tail


def music(seed):
    rng = random.Random(seed)
    return [int(12000 * ((k % 37) / 18.0 - 1)) + rng.randint(-3000, 3000) for k in range(512)]


def constant(value):
    return [value] * 512


SEEDS = {
    # No pixel at all: any size, the module writes nothing.
    "empty-width-1": seed_bytes(1, 7, 1, (255, 255, 255, 255), music(1)),
    "empty-width-0": seed_bytes(0, 5, 0, (255, 255, 255, 255), music(2)),
    "empty-int-min-everything": seed_bytes(INT_MIN, INT_MIN, INT_MIN, (255, 255, 255, 255), music(3)),
    "empty-int-max-width-height-0": seed_bytes(INT_MAX, 0, INT_MAX, (255, 255, 255, 255), music(4)),
    "empty-int-max-width-height-negative": seed_bytes(INT_MAX, -1, -7, (255, 255, 255, 255), music(5)),
    "empty-height-0": seed_bytes(7, 0, 7, (255, 255, 255, 255), music(6)),
    # The worked 4 x 4 frame, and count 1.
    "four-by-four-zero": seed_bytes(4, 4, 4),
    "count-1-width-2": seed_bytes(2, 2, 2, (255, 255, 255, 255), music(7)),
    "count-1-width-3-pitch-5": seed_bytes(3, 1, 5, (255, 255, 255, 255), music(8)),
    # One row: its pitch never reaches memory, so any pitch is allowed.
    "one-row-pitch-int-min": seed_bytes(640, 1, INT_MIN, (255, 255, 255, 255), music(9)),
    "one-row-pitch-int-max": seed_bytes(513, 1, INT_MAX, (200, 100, 120, 230), music(10)),
    "two-rows-extremes": seed_bytes(64, 2, 64, (255, 255, 255, 255), [(-32768, 32767)[k % 2] for k in range(512)]),
    # Rows that overlap, coincide or run backwards.
    "pitch-below-width": seed_bytes(10, 10, 3, (255, 255, 255, 255), music(11)),
    "pitch-0": seed_bytes(33, 17, 0, (255, 255, 255, 255), music(12)),
    "pitch-minus-width": seed_bytes(41, 33, -41, (255, 255, 255, 255), music(13)),
    "pitch-minus-1": seed_bytes(20, 20, -1, (255, 255, 255, 255), music(14)),
    "pitch-padded": seed_bytes(41, 33, 48, (255, 180, 200, 255), music(15)),
    # Rings: thresholds and the full stack.
    "six-by-six-threshold": seed_bytes(6, 6, 6, (255, 255, 254, 255), music(16)),
    "five-wide-no-rings": seed_bytes(5, 40, 5, (255, 255, 255, 255), music(17)),
    "full-40x30": seed_bytes(40, 30, 40, (255, 255, 255, 255), music(18)),
    "640x480-radius-3-and-4": seed_bytes(640, 480, 640, (3, 255, 4, 64), music(19)),
    "640x480-music": seed_bytes(640, 480, 640, (200, 100, 120, 230), music(20)),
    "641x481-pitch-648": seed_bytes(641, 481, 648, (255, 255, 90, 40), music(21)),
    # Samples: every trace on the bottom row, on row 1, at the centre.
    "samples-min": seed_bytes(300, 200, 300, (128, 128, 128, 128), constant(-32768)),
    "samples-max": seed_bytes(300, 201, 300, (128, 128, 128, 128), constant(32767)),
    "samples-zero-odd": seed_bytes(301, 199, 301, (255, 8, 255, 9), constant(0)),
    # Beam counts: count 10 and 11; one sample per index at count 256.
    "width-21-one-beam": seed_bytes(21, 30, 21, (0, 0, 0, 0), music(22)),
    "width-22-two-beams": seed_bytes(22, 30, 22, (0, 0, 0, 0), music(23)),
    "width-512-count-256": seed_bytes(512, 100, 512, (255, 255, 255, 255), music(24)),
    "width-1024-sample-reuse": seed_bytes(1024, 300, 1024, (255, 255, 255, 255), music(25)),
}

if __name__ == "__main__":
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, "seeds", "frame-" + name), "wb") as f:
            f.write(data)
