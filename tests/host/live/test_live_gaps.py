# SPDX-License-Identifier: GPL-2.0-or-later
"""No stall: the picture moves on from its first frame, across seeks, across
files of other rates changed with n and p, and from a file that ends on its
own to the next (of the same rate and of another), with no pause between two
frames longer than two frames of the display, under the tests' pulseaudio
(whose null output, with nothing playing to it, renders two seconds ahead,
so a new stream starts that late) and under PipeWire's server; and no
silence heard in a steady tone across seeks and changes of file."""
import math
import os
import time
import unittest

from live_harness import READ_RATE, LiveCase, MonitorReader, PipeWireServers, music, wait_for, write_wav

PERIOD_NS = 1_000_000_000 // 60  # Xvfb's refresh
JITTER_NS = 8_000_000  # the scheduler's, on a shared machine
SHORT_SECONDS = 1.2
TONE_HZ = 1000
TONE_LEVEL = 0.3  # of full scale
QUIET = 0.05  # of the tone's own level: below it the sound has stopped
LONGEST_QUIET_S = 0.003  # a tone passes its zero in far less; a seek's jump in phase too


def tone(rate):
    def sample(i):
        value = TONE_LEVEL * math.sin(2 * math.pi * TONE_HZ * i / rate)
        return value, value
    return sample


def silences(samples, rate, level):
    """(where, in seconds from the first sound, how long) of each stretch quieter than `level`
    longer than LONGEST_QUIET_S, between the first sound and the last."""
    loud = [i for i, v in enumerate(samples) if abs(v) >= level]
    found, quiet_since = [], None
    for i in range(loud[0], loud[-1] + 1):
        if abs(samples[i]) < level:
            quiet_since = i if quiet_since is None else quiet_since
        elif quiet_since is not None:
            if i - quiet_since > LONGEST_QUIET_S * rate:
                found.append((round((quiet_since - loud[0]) / rate, 3), round((i - quiet_since) / rate, 3)))
            quiet_since = None
    return found


class Gaps(LiveCase):
    # Two frames.
    longest_gap_ns = 2 * PERIOD_NS + JITTER_NS

    def longest(self, frames, since=0):
        return max((b[5] - a[5]) / 1e6 for a, b in zip(frames[since:], frames[since + 1:]))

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
        print("\nlongest gap at start: %.1f ms" % self.longest(window.frames()))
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
                print("longest gap after %s: %.1f ms" % (key, self.longest(window.frames(), len(before) - 1)))
                self.assertEqual(self.gaps(window.frames(), len(before) - 1), [],
                                 "gaps (ms, the frame after) after %s" % key)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_no_stall_when_a_file_ends_and_the_next_follows(self):
        # Each file ends on its own: the next at the same rate, one at another, and back; the list
        # ends with the last, heard to its end.
        rates = (44100, 44100, 48000, 22050, 22050)
        files = []
        for i, rate in enumerate(rates):
            path = os.path.join(self.work, "short-%d-%d.wav" % (i, rate))
            write_wav(path, rate, SHORT_SECONDS, music(rate))
            files.append(path)
        window = self.play(*files, "--size", "64x48")
        self.assertEqual(window.wait(30), 0, window.stderr())
        frames = window.frames()
        self.assertEqual(sorted({f[1] for f in frames}), list(range(len(files))), "every file shown")
        self.assertEqual([f[1] for f in frames], sorted(f[1] for f in frames), "in the order of the list")
        for file in range(1, len(files)):
            at = next(i for i, f in enumerate(frames) if f[1] == file)
            print("longest gap into file %d (%d Hz after %d Hz): %.1f ms" % (
                file, rates[file], rates[file - 1], self.longest(frames[max(0, at - 10):at + 10])))
        self.assertEqual(self.gaps(frames), [], "gaps (ms, the frame after)")
        # The picture follows the sound from each file's start to its end: at the same rate the next
        # file's sound comes right after the last one's; at another the stream starts again, which
        # may drop the little of the old sound the output has not taken yet.
        for before, after in zip(range(len(files)), range(1, len(files))):
            with self.subTest(file=after):
                last = [f for f in frames if f[1] == before][-1]
                first = [f for f in frames if f[1] == after][0]
                slack = 3 * PERIOD_NS / 1e9 + (0.06 if rates[before] != rates[after] else 0)
                self.assertGreater(last[2] / rates[before], SHORT_SECONDS - slack, "the last frame of file %d" % before)
                self.assertLess(first[2] / rates[after], slack, "the first frame of file %d" % after)
        self.assertGreater(frames[-1][2] / rates[-1], SHORT_SECONDS - 3 * PERIOD_NS / 1e9, "the end of the list")

    def test_no_silence_heard_across_seeks_and_files(self):
        # A steady tone in every file: whatever of it the output plays, a stretch of silence in it is
        # a gap the listener hears (a restarted stream that stood while its output took a period).
        rates = (44100, 44100, 48000)
        files = []
        for i, rate in enumerate(rates):
            path = os.path.join(self.work, "tone-%d-%d.wav" % (i, rate))
            write_wav(path, rate, 14, tone(rate))
            files.append(path)
        reader = MonitorReader(self.servers, low_latency=False)
        try:
            window = self.play(*files, "--size", "64x48")
            window.wait_frames(30)
            for key in ("Right", "Left", "Right", "Left", "Right", "n", "n", "p", "p", "Left"):
                time.sleep(0.7)
                window.key(key)
            time.sleep(0.7)
            window.key("q")
            self.assertEqual(window.wait(), 0, window.stderr())
        finally:
            samples, _ = reader.stop()
        level = QUIET * TONE_LEVEL * 32768
        self.assertGreater(sum(abs(v) >= level for v in samples), 5 * READ_RATE, "the tone heard")
        found = silences(samples, READ_RATE, level)
        print("\nsilences heard (s from the first sound, s long): %s" % found)
        self.assertEqual(found, [], "silences heard (s from the first sound, s long)")


class GapsUnderPipeWire(Gaps):
    sound_server = PipeWireServers


if __name__ == "__main__":
    unittest.main()
