# SPDX-License-Identifier: GPL-2.0-or-later
"""The picture in step with the sound, measured as a viewer would: a click
track played through the sound server, under vertical sync and at a fixed
rate, under pulseaudio and under PipeWire's server. The sound is read off the
null output's monitor by a low-latency reader and the screen by a reader of
its own, both stamped on CLOCK_MONOTONIC as they come (the screen reader's
lag measured on a flasher beside the window and taken out); the flares of the
rings are found in the pictures and the clicks in the sound. Every click's
flare must be within 3 frames at 60 fps (50 ms) of the click, or of where
--offset holds it back to: a measurement that saw no picture out of step
would pass a player that is."""
import os
import statistics
import time
import unittest

from live_harness import LiveCase, PipeWireServers, clicks, measure_sync, write_wav

FRAME = 1 / 60

# (what the case is called, the player's options, picture minus sound it must show, in seconds)
CASES = (
    ("vertical sync", (), 0),
    ("--fps 60", ("--fps", "60"), 0),
    ("held back by --offset 100", ("--offset", "100"), 0.1),
)


class Sync(LiveCase):
    screen = "400x300"  # the flasher at the top left, the window in the middle

    def test_each_flare_within_three_frames_of_its_click(self):
        track = os.path.join(self.work, "clicks.wav")
        write_wav(track, 48000, 12, clicks(48000))
        for name, options, expected in CASES:
            with self.subTest(name):
                self.check(name, track, options, expected)

    def check(self, name, track, options, expected):
        window = self.play(track, "--size", "320x240", "--background", "clear", *options)
        try:
            window.wait_frames(5)
            time.sleep(1.5)  # past the null output's start
            sync = measure_sync(self.servers, window, 6)
            found = sync.offsets
            print("\n%s under %s: %d clicks, picture minus sound mean %+.1f ms, worst %+.1f ms "
                  "(the screen reader lags %.1f ms, the sound reader holds %.1f ms)"
                  % (name, self.servers.label, len(found), statistics.mean(found) * 1000 if found else 0,
                     max(found, key=abs) * 1000 if found else 0, sync.lag * 1000, sync.reader * 1000)
                  + "; each, ms: " + " ".join("%+.0f" % (offset * 1000) for offset in found))
            self.assertGreaterEqual(len(found), 8, "clicks with a flare near them")
            for offset in found:
                self.assertLess(abs(offset - expected), 3 * FRAME, "picture minus sound, in seconds: %s" % found)
            window.key("q")
            self.assertEqual(window.wait(), 0, window.stderr())
        finally:
            window.stop()


class SyncUnderPipeWire(Sync):
    sound_server = PipeWireServers


if __name__ == "__main__":
    unittest.main()
