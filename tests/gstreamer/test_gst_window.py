# SPDX-License-Identifier: GPL-2.0-or-later
"""The README's pipeline to a window, as a user runs it: its own words given
to gst-launch-1.0 under a real X server (Xvfb) and sound server
(pulseaudio), with the video sinks scripts/install-deps installs.
autovideosink finds one that works, the window shows the traces and rings
moving, the sound reaches the server, and the pipeline ends at EOS with
exit 0."""
import hashlib
import os
import shlex
import subprocess
import sys
import tempfile
import time
import unittest

from gst_fixtures import write_wav

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "host", "live"))
from live_harness import Servers, lit, read_xwd, wait_for  # noqa: E402

README = os.path.join(os.environ["VORTIGA_SOURCE_DIR"], "README.md")


def readme_command(comment):
    """The command under `comment` in the README, its continued lines joined, as words."""
    with open(README) as f:
        lines = f.read().split("\n")
    at = lines.index(comment) + 1
    words = []
    while True:
        line = lines[at].strip()
        words.append(line.removesuffix("\\"))
        if not line.endswith("\\"):
            return shlex.split(" ".join(words))
        at += 1


class Window(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.servers = Servers()
        cls.scratch = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()
        cls.scratch.cleanup()

    def test_the_readme_pipeline_to_a_window(self):
        words = readme_command("# a file to a window, with its sound")
        self.assertEqual(words[0], "gst-launch-1.0")
        self.assertIn("autovideosink", words)
        wav = write_wav(os.path.join(self.scratch.name, "song.wav"), 44100, 2, 3.0)
        song = os.path.join(self.scratch.name, "song.flac")
        subprocess.run(["ffmpeg", "-v", "error", "-i", wav, song], check=True)
        words = [f"location={song}" if w == "location=song.flac" else w for w in words]
        self.assertIn(f"location={song}", words)
        with open(os.path.join(self.scratch.name, "gst.log"), "w+") as log:
            launched = subprocess.Popen(words, env=self.servers.env(), stdout=log, stderr=subprocess.STDOUT)
            try:
                window = wait_for(lambda: self.servers.run("xdotool", "search", "--onlyvisible", "--name",
                                                           ".").stdout.split(), 20, "the pipeline's window")[0]
                sound, pictures = False, []
                while launched.poll() is None:
                    sound = sound or bool(self.servers.pactl("list", "short", "sink-inputs").strip())
                    grab = subprocess.run(["xwd", "-id", window, "-silent"], env=self.servers.env(),
                                          capture_output=True)
                    if grab.returncode != 0:
                        break  # the window went at EOS
                    rows = read_xwd(grab.stdout)
                    self.assertEqual((len(rows[0]), len(rows)), (640, 480))
                    pictures.append((hashlib.sha1(repr(rows).encode()).digest(), lit(rows)))
                    time.sleep(0.05)
                launched.wait(30)
            finally:
                if launched.poll() is None:
                    launched.kill()
                    launched.wait()
            log.seek(0)
            output = log.read()
        self.assertEqual(launched.returncode, 0, output)
        self.assertNotIn("ERROR", output)
        self.assertTrue(sound, "the sound never reached the sound server")
        # The traces and rings, moving: the window's pictures are the element's (every frame of
        # the element is the render's, as the other suites show; here a loaded machine's QoS may
        # drop some, and with them their part of the fade).
        drawn = {digest for digest, count in pictures if count > 640 * 480 // 50}
        self.assertGreaterEqual(len(drawn), 3, f"{len(pictures)} pictures of the window, {len(drawn)} "
                                "different ones with something drawn")


if __name__ == "__main__":
    unittest.main()
