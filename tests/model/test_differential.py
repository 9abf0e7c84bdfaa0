# SPDX-License-Identifier: GPL-2.0-or-later
"""The native twin, driven through `vortiga frame`, against the independent
Python model on random frames: sizes from empty to a few hundred pixels,
pitches wider than the row, random backgrounds, samples and spectrum bytes
chosen to make both ring groups draw often."""
import os
import random
import struct
import subprocess
import tempfile
import unittest

import vortiga_model

TOOL = os.path.join(os.environ["VORTIGA_NATIVE_DIR"], "vortiga")
FRAMES = int(os.environ.get("VORTIGA_DIFFERENTIAL_FRAMES", "400"))


def random_size(rng, largest):
    roll = rng.random()
    if roll < 0.08:
        return rng.choice([-2147483648, -5, -1, 0])
    if roll < 0.25:
        return rng.randint(1, 8)
    return rng.randint(1, largest)


def random_snapshot(rng):
    data = bytearray(rng.getrandbits(8) for _ in range(1296))
    style = rng.randrange(3)
    for k in range(512):
        if style == 0:
            sample = rng.randint(-32768, 32767)
        elif style == 1:
            sample = rng.choice([-32768, -1, 0, 1, 32767])
        else:
            sample = int(20000 * ((k * 37 % 256) / 128.0 - 1))
        struct.pack_into("<h", data, 4 + 2 * k, sample)
    for offset in (1031, 1288):
        if rng.random() < 0.7:
            data[offset] = rng.randint(150, 255)
    return bytes(data)


class NativeMatchesModel(unittest.TestCase):
    def test_random_frames(self):
        rng = random.Random(int(os.environ.get("VORTIGA_DIFFERENTIAL_SEED", "20261222")))
        with tempfile.TemporaryDirectory() as d:
            snap, inp, out = (os.path.join(d, n) for n in ("snap", "in", "out"))
            for frame in range(FRAMES):
                width, height = random_size(rng, 420), random_size(rng, 320)
                pitch = max(width, 0) + (rng.randint(0, 5) if rng.random() < 0.4 else 0)
                snapshot = random_snapshot(rng)
                count = height * pitch if height > 0 and pitch > 0 else 0
                words = [rng.getrandbits(32) if rng.random() < 0.5 else 0 for _ in range(count)]
                with open(snap, "wb") as f:
                    f.write(snapshot)
                with open(inp, "wb") as f:
                    f.write(struct.pack("<%dI" % count, *words))
                with self.subTest(frame=frame, width=width, height=height, pitch=pitch):
                    result = subprocess.run([TOOL, "frame", "--width", str(width), "--height", str(height),
                                             "--pitch", str(pitch), "--snapshot", snap, "--in", inp, "--out", out, "--force"],
                                            capture_output=True, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertEqual(result.stdout, "result: 1\n")
                    self.assertEqual(vortiga_model.draw_frame(words, width, height, pitch, snapshot), 1)
                    with open(out, "rb") as f:
                        got = list(struct.unpack("<%dI" % count, f.read()))
                    if got != words:
                        first = next(i for i in range(count) if got[i] != words[i])
                        self.fail("frame %d: word %d (x %d, y %d) is 0x%08x, the model says 0x%08x" % (
                            frame, first, first % pitch, first // pitch, got[first], words[first]))


if __name__ == "__main__":
    unittest.main()
