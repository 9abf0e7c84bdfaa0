# SPDX-License-Identifier: GPL-2.0-or-later
"""No stall: the picture moves on from its first frame, across seeks and
across files of other rates changed with n and p, with no pause between two
frames longer than two frames of the display, under the tests' pulseaudio
(whose null output, with nothing playing to it, renders two seconds ahead,
so a new stream starts that late) and under PipeWire's server."""
import os
import time
import unittest

from live_harness import LiveCase, PipeWireServers, music, wait_for, write_wav

PERIOD_NS = 1_000_000_000 // 60  # Xvfb's refresh
JITTER_NS = 8_000_000  # the scheduler's, on a shared machine


class Gaps(LiveCase):
    # Two frames.
    longest_gap_ns = 2 * PERIOD_NS + JITTER_NS

    def gaps(self, frames, since=0):
        """(gap, frame after it) for every pause longer than allowed among frames[since:]. A frame the
        loop itself presented late (the machine busy) may miss one more slot: a stall has no late frame
        after it, only frames that did not come."""
        return [((b[5] - a[5]) / 1e6, b) for a, b in zip(frames[since:], frames[since + 1:])
                if b[5] - a[5] > self.longest_gap_ns + (PERIOD_NS if b[6] else 0)]

    def test_no_stall_at_start_after_seeks_and_across_rates(self):
        rates = (44100, 48000, 22050)
        files = []
        for rate in rates:
            path = os.path.join(self.work, "tone-%d.wav" % rate)
            if not os.path.exists(path):
                write_wav(path, rate, 14, music(rate))
            files.append(path)
        window = self.play(*files, "--size", "64x48")
        window.wait_frames(30)
        self.assertEqual(self.gaps(window.frames()), [], "at start")
        # Each step: the key, then the file and the place (seconds on, or None for its start) the
        # frames must show once it has acted.
        steps = (("Right", 0, 5), ("Left", 0, -5), ("n", 1, None), ("n", 2, None), ("p", 1, None),
                 ("p", 0, None), ("Right", 0, 5))
        for key, file, seconds in steps:
            with self.subTest(key=key, file=file):
                before = window.frames()
                at = before[-1][2] / rates[before[-1][1]]
                window.key(key)
                target = 0 if seconds is None else at + seconds

                def moved():
                    now = window.frames()
                    return [f for f in now[len(before):]
                            if f[1] == file and abs(f[2] / rates[file] - target) < 1.0]
                wait_for(moved, 10, "frames of file %d near %.1f s after %s" % (file, target, key))
                time.sleep(0.5)  # frames after the change, to measure
                self.assertEqual(self.gaps(window.frames(), len(before) - 1), [],
                                 "gaps (ms, the frame after) after %s" % key)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())


class GapsUnderPipeWire(Gaps):
    sound_server = PipeWireServers
    # PipeWire tells where a stream is once a period of its graph (about 40 ms
    # for a stream asking for our latency), so after a restart the server's
    # word on the new sound may come a period late and the frames wait for it.
    longest_gap_ns = 4 * PERIOD_NS + JITTER_NS


if __name__ == "__main__":
    unittest.main()
