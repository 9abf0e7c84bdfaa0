# SPDX-License-Identifier: GPL-2.0-or-later
"""What the scripted tests of the tool share: where it is, a stand-in ffmpeg,
and a test case with a scratch folder of its own."""
import os
import tempfile
import unittest

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
TOOL = os.path.join(NATIVE, "vortiga")


def fake_ffmpeg(folder, script):
    """A folder to put first on PATH, holding an `ffmpeg` that runs `script` (sh)."""
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "ffmpeg")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + script)
    os.chmod(path, 0o755)
    return folder


class ScratchTest(unittest.TestCase):
    """Each test in a new, empty folder; self.path(name) names a file there."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)
