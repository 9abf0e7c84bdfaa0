# SPDX-License-Identifier: GPL-2.0-or-later
"""`vortiga listen` and `vortiga sources` against a real sound server: by
default the monitor of the default output, the window naming it; silence
shows the frame of silence; a song played into the output by another program
moves the picture; a source that is not there, or goes away, ends it with one
line and status 1."""
import os
import re
import subprocess
import time
import unittest

from live_harness import TOOL, LiveCase, differences, offline_frame, wait_for, write_wav


class Listen(LiveCase):
    def load_null_output(self, name, description):
        module = self.servers.pactl("load-module", "module-null-sink", "sink_name=" + name,
                                    "sink_properties=device.description=" + description).strip()
        self.addCleanup(lambda: self.servers.run("pactl", "unload-module", module))
        return module

    def test_sources_lists_them_marking_the_monitor_of_the_default_output(self):
        self.load_null_output("mic", "Microphone")
        result = self.servers.run(TOOL, "sources")
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stdout.splitlines()
        marked = [line for line in lines if line.startswith("* ")]
        self.assertEqual(len(marked), 1, result.stdout)
        self.assertRegex(marked[0], r"^\* out\.monitor\s+Monitor of Null_Output")
        self.assertTrue(any(re.match(r"^  mic\.monitor\s+Monitor of Microphone", line) for line in lines),
                        result.stdout)

    def test_silence_shows_the_frame_of_silence_and_a_song_moves_it(self):
        window = self.listen("--size", "160x120", "--background", "clear")
        self.assertIn("Null_Output", window.name())
        window.wait_frames(30)
        silent = os.path.join(self.work, "silence.wav")
        write_wav(silent, 44100, 1, lambda i: (0.0, 0.0))
        still = offline_frame(self.work, silent, 44100, 0, 160, 120)
        self.assertIsNone(differences(window.grab(), still), "the frame of silence")

        player = subprocess.Popen(["paplay", "--device", "out", self.song], env=self.servers.env())
        self.addCleanup(player.kill)
        pictures = []
        wait_for(lambda: differences(window.grab(), still), 10, "the song on the screen")
        for _ in range(4):
            pictures.append(window.grab())
            time.sleep(0.3)
        for i, picture in enumerate(pictures):
            self.assertIsNotNone(differences(picture, still))
            if i:
                self.assertIsNotNone(differences(picture, pictures[i - 1]), "the picture moves with the sound")
        player.kill()
        player.wait()
        wait_for(lambda: differences(window.grab(), still) is None, 10, "silence again")
        firsts = [f[2] for f in window.frames()]
        self.assertEqual(firsts, sorted(firsts), "frames go forward in the sound")
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_s_moves_to_the_next_capture_source_and_round(self):
        self.load_null_output("second", "Second_Output")
        sources = [line.split()[1 if line.startswith("*") else 0]
                   for line in self.servers.run(TOOL, "sources").stdout.splitlines()]
        self.assertGreaterEqual(len(sources), 2, sources)
        window = self.listen("--source", sources[0], "--size", "64x48")
        window.wait_frames(5)
        names = [window.name()]
        for _ in sources:
            count = len(window.frames())
            window.key("s")
            wait_for(lambda: window.name() != names[-1], 10, "the title of the next source")
            names.append(window.name())
            window.wait_frames(count + 5)  # and frames of it
        self.assertEqual(names[-1], names[0], "round to the first after the last: %s" % names)
        self.assertEqual(len(set(names)), len(sources), names)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_a_named_source_and_its_going_away(self):
        module = self.load_null_output("mic", "Microphone")
        window = self.listen("--source", "mic.monitor", "--size", "64x48")
        self.assertIn("Monitor of Microphone", window.name())
        window.wait_frames(10)
        self.servers.pactl("unload-module", module)
        gone = time.monotonic()
        self.assertEqual(window.wait(5), 1)
        self.assertLess(time.monotonic() - gone, 1.0)
        self.assertOneLine(window.stderr(), "mic.monitor", "went away")

    def test_a_source_that_is_not_there(self):
        result = self.servers.run(TOOL, "listen", "--source", "no.such.source")
        self.assertEqual(result.returncode, 1)
        self.assertOneLine(result.stderr, "'no.such.source'", "vortiga sources")


if __name__ == "__main__":
    unittest.main()
