# SPDX-License-Identifier: GPL-2.0-or-later
"""The picture in step with the sound, measured as a viewer would: a click
track played through the sound server, the screen and the null output's
monitor recorded by one ffmpeg process (one clock), the flares of the rings
found in the pictures and the clicks in the sound. Every click's flare must be
within 3 frames at 60 fps (50 ms) of the click."""
import os
import statistics
import time
import unittest

from live_harness import LiveCase, clicks, measure_sync, write_wav

FRAME = 1 / 60


class Sync(LiveCase):
    screen = "400x300"  # the flasher at the top left, the window in the middle

    def check(self, *options):
        track = os.path.join(self.work, "clicks.wav")
        if not os.path.exists(track):
            write_wav(track, 48000, 12, clicks(48000))
        window = self.play(track, "--size", "320x240", "--background", "clear", *options)
        window.wait_frames(5)
        time.sleep(1.5)  # past the null output's start
        found, lag = measure_sync(self.servers, window, 6)
        print("\n%s: %d clicks, picture minus sound mean %+.1f ms, worst %+.1f ms (the recorder lags %.1f ms)"
              % (" ".join(options) or "vertical sync", len(found), statistics.mean(found) * 1000,
                 max(found, key=abs) * 1000, lag * 1000))
        self.assertGreaterEqual(len(found), 8, "clicks with a flare near them")
        for offset in found:
            self.assertLess(abs(offset), 3 * FRAME, "picture minus sound, in seconds: %s" % found)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_in_step_under_vertical_sync(self):
        self.check()

    def test_in_step_at_a_fixed_rate(self):
        self.check("--fps", "60")


if __name__ == "__main__":
    unittest.main()
