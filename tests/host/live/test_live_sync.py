# SPDX-License-Identifier: GPL-2.0-or-later
"""The picture in step with the sound, measured as a viewer would: a click
track played through the sound server, under vertical sync and at a fixed
rate, under pulseaudio and under PipeWire's server. The sound is read off the
null output's monitor by a low-latency reader and the screen by a reader of
its own, both stamped on CLOCK_MONOTONIC as they come (the screen reader's
lag measured on a flasher beside the window and taken out); the flares of the
rings are found in the pictures and the clicks in the sound. For `play`,
every click's flare must be within 3 frames at 60 fps (50 ms) of the click,
or of where --offset holds it back to: a measurement that saw no picture out
of step would pass a player that is.

For `listen`, another program (paplay) plays the clicks into the null output
and the window listens to its monitor, which hands the sound over as the
output plays it, to the window as to the reader. A frame can show a sample
only once the analysis's look-ahead past it has come in, so each flare is
due that much after its click, and it must come as soon as the sound does:
on average within a frame of that, each within two."""
import os
import statistics
import subprocess
import time
import unittest

from live_harness import LiveCase, PipeWireServers, clicks, measure_sync, write_wav

FRAME = 1 / 60
# The samples the analysis needs past a frame's first one (LookAheadSamples,
# core/snapshot_maker.h: the same at 44.1 and at 48 kHz).
LOOK_AHEAD_SAMPLES = 1152

# (what the case is called, the player's options, picture minus sound it must show, in seconds)
CASES = (
    ("vertical sync", (), 0),
    ("--fps 60", ("--fps", "60"), 0),
    ("held back by --offset 100", ("--offset", "100"), 0.1),
)


class Sync(LiveCase):
    screen = "400x300"  # the flasher at the top left, the window in the middle

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.track = os.path.join(cls.work, "clicks.wav")
        write_wav(cls.track, 48000, 12, clicks(48000))

    def test_each_flare_within_three_frames_of_its_click(self):
        for name, options, expected in CASES:
            with self.subTest(name):
                self.check(name, options, expected)

    def check(self, name, options, expected):
        window = self.play(self.track, "--size", "320x240", "--background", "clear", *options)
        try:
            window.wait_frames(5)
            time.sleep(1.5)  # past the null output's start
            found = self.measure(name, window)
            for offset in found:
                self.assertLess(abs(offset - expected), 3 * FRAME, "picture minus sound, in seconds: %s" % found)
            window.key("q")
            self.assertEqual(window.wait(), 0, window.stderr())
        finally:
            window.stop()

    def test_listen_shows_each_click_as_soon_as_the_look_ahead_past_it_is_in(self):
        due = LOOK_AHEAD_SAMPLES / self.monitor_rate()
        window = self.listen("--size", "320x240", "--background", "clear")
        try:
            window.wait_frames(5)
            player = subprocess.Popen(["paplay", self.track], env=self.servers.env())
            self.addCleanup(lambda: (player.kill(), player.wait()))
            time.sleep(1)  # past the player's start
            found = self.measure("listen (due %+.1f ms)" % (due * 1000), window)
            late = [offset - due for offset in found]
            self.assertGreaterEqual(statistics.mean(late), 0, "behind where it is due, in seconds: %s" % late)
            self.assertLess(statistics.mean(late), FRAME, "behind where it is due, in seconds: %s" % late)
            for offset in late:
                self.assertGreater(offset, -FRAME, "behind where it is due, in seconds: %s" % late)
                self.assertLess(offset, 2 * FRAME, "behind where it is due, in seconds: %s" % late)
            window.key("q")
            self.assertEqual(window.wait(), 0, window.stderr())
        finally:
            window.stop()

    def measure(self, name, window):
        """Six seconds of the window's picture and of the monitor's sound: picture minus sound for
        each click, in seconds, at least 8 of them."""
        sync = measure_sync(self.servers, window, 6)
        found = sync.offsets
        print("\n%s under %s: %d clicks, picture minus sound mean %+.1f ms, worst %+.1f ms "
              "(the screen reader lags %.1f ms, the sound reader holds %.1f ms)"
              % (name, self.servers.label, len(found), statistics.mean(found) * 1000 if found else 0,
                 max(found, key=abs) * 1000 if found else 0, sync.lag * 1000, sync.reader * 1000)
              + "; each, ms: " + " ".join("%+.0f" % (offset * 1000) for offset in found))
        self.assertGreaterEqual(len(found), 8, "clicks with a flare near them")
        return found

    def monitor_rate(self):
        """The rate the monitor captures at, which listen takes."""
        for line in self.servers.pactl("list", "short", "sources").splitlines():
            fields = line.split("\t")
            if len(fields) > 3 and fields[1] == self.servers.monitor:
                return int(fields[3].split()[-1].rstrip("Hz"))
        raise AssertionError("no %s among the sources" % self.servers.monitor)


class SyncUnderPipeWire(Sync):
    sound_server = PipeWireServers


if __name__ == "__main__":
    unittest.main()
