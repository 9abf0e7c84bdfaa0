# SPDX-License-Identifier: GPL-2.0-or-later
"""Settings remembered between runs in $XDG_CONFIG_HOME/vortiga/player.conf:
the volume, the background, the window's size, the offset and the source
listened to come back in the next run; options given on the command line
win; a damaged file is told in one line and the run goes on without it."""
import os
import re
import time
import unittest

from live_harness import LiveCase, offline_frame, differences, wait_for


class Settings(LiveCase):
    def setUp(self):
        super().setUp()
        self.config = os.path.join(self.work, "config-%d" % time.monotonic_ns())
        self.path = os.path.join(self.config, "vortiga", "player.conf")

    def remembered(self):
        with open(self.path) as f:
            return dict(line.strip().split("=", 1) for line in f if "=" in line and not line.startswith("#"))

    def sink_volume(self):
        found = re.findall(r"Volume: front-left: \d+ /\s+(\d+)%", self.servers.pactl("list", "sink-inputs"))
        return int(found[0]) if found else None

    def test_what_one_run_ends_with_the_next_begins_with(self):
        window = self.play(self.song, "--offset", "120", settings=self.config)
        window.wait_frames(5)
        window.key("Down", "Down", "b")  # 90 %, fade -> keep
        wait_for(lambda: self.sink_volume() == 90, 5, "the volume at 90 %")
        window.resize(500, 300)
        wait_for(lambda: window.frames()[-1][3:5] == (500, 300), 10, "a 500x300 frame")
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())
        self.assertEqual(window.stderr(), "")
        self.assertEqual(self.remembered(),
                         {"volume": "90", "background": "keep", "size": "500x300", "offset": "120"})

        again = self.play(self.song, settings=self.config)
        again.wait_frames(5)
        self.assertEqual(again.frames()[-1][3:5], (500, 300), "the window's size again")
        wait_for(lambda: self.sink_volume() == 90, 5, "the volume at 90 % again")
        again.key("q")
        self.assertEqual(again.wait(), 0, again.stderr())
        self.assertEqual(self.remembered()["background"], "keep")

    def test_the_command_line_wins(self):
        os.makedirs(os.path.dirname(self.path))
        with open(self.path, "w") as f:
            f.write("background=keep\nsize=300x200\noffset=500\n")
        window = self.play(self.song, "--size", "160x120", "--background", "clear", "--offset", "0",
                           settings=self.config)
        window.wait_frames(10)
        window.key("space")
        first = self.settle(window)[-1][2]
        self.assertEqual(window.frames()[-1][3:5], (160, 120))
        # Cleared for every frame (not kept), so the window is exactly the render's frame.
        self.assertIsNone(differences(window.grab(), offline_frame(self.work, self.song, self.rate, first, 160, 120)))
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())
        self.assertEqual(self.remembered()["offset"], "0")

    def test_a_damaged_file_is_told_in_one_line_and_passed_over(self):
        cases = (("volume=loud\n", "line 1", "volume"),
                 ("# fine\nbackground=fade\nsize 300x200\n", "line 3", "key=value"),
                 ("size=0x0\n", "line 1", "size"),
                 ("offset=99999\n", "line 1", "offset"),
                 ("\x00\x01\x02garbage", "line 1", ""))
        for text, where, what in cases:
            with self.subTest(text=text):
                os.makedirs(os.path.dirname(self.path), exist_ok=True)
                with open(self.path, "w") as f:
                    f.write(text)
                window = self.play(self.song, "--size", "64x48", settings=self.config)
                window.wait_frames(5)
                window.key("q")
                self.assertEqual(window.wait(), 0, window.stderr())
                line = self.assertOneLine(window.stderr(), self.path, "damaged", where, what)
                self.assertIn("going on without them", line)
                self.assertEqual(self.remembered()["background"], "fade", "written afresh at the end")

    def test_listen_comes_back_to_the_source_it_listened_to(self):
        module = self.servers.pactl("load-module", "module-null-sink", "sink_name=other",
                                    "sink_properties=device.description=Other_Output").strip()
        first = self.listen("--source", "other.monitor", "--size", "64x48", settings=self.config)
        first.wait_frames(3)
        first.key("q")
        self.assertEqual(first.wait(), 0, first.stderr())
        self.assertEqual(self.remembered()["source"], "other.monitor")
        again = self.listen("--size", "64x48", settings=self.config)
        self.assertIn("Other_Output", again.name())
        again.key("q")
        self.assertEqual(again.wait(), 0, again.stderr())
        # Once it has gone, the default output's monitor again.
        self.servers.pactl("unload-module", module)
        back = self.listen("--size", "64x48", settings=self.config)
        self.assertNotIn("Other_Output", back.name())
        back.key("q")
        self.assertEqual(back.wait(), 0, back.stderr())


if __name__ == "__main__":
    unittest.main()
