# SPDX-License-Identifier: GPL-2.0-or-later
"""The element's frames against the offline render's: every frame, byte for
byte, through real GStreamer pipelines (decodebin, audioconvert, appsink and
filesink), through buffers of any size, across a seek and a jump."""
import os
import random
import subprocess
import tempfile
import unittest
import wave

from gst_fixtures import (SECOND, TOOL, Feed, Gst, Run, as_rgb, first_sample, frame_time, frames_covering, frames_of,
                          launch, png_rgb24, render_frames, write_wav)


class FramesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def song(self, name, rate, channels, seconds, sample_format="s16"):
        path = os.path.join(self.fixtures.name, name)
        if not os.path.exists(path):
            write_wav(path, rate, channels, seconds, sample_format)
        return path

    def assertSameFrames(self, ours, expected, video_format="BGRx", first=0):
        """ours[i] is frame first + i of the render."""
        for i, frame in enumerate(ours):
            rgb = as_rgb(frame, video_format)
            if rgb != expected[first + i]:
                wrong = sum(1 for p in range(0, len(rgb), 3) if rgb[p:p + 3] != expected[first + i][p:p + 3])
                self.fail(f"frame {first + i} differs from the render's in {wrong} of {len(rgb) // 3} pixels")

    def assertTimestamps(self, frames, num, den, first=0):
        for i, frame in enumerate(frames):
            n = first + i
            self.assertEqual(frame.pts, frame_time(n, num, den), f"frame {n}")
            self.assertEqual(frame.duration, frame_time(n + 1, num, den) - frame_time(n, num, den))


class EveryFrame(FramesTest):
    def test_every_frame_equals_the_render(self):
        cases = [  # rate, fps, width x height, channels, samples, background, video format, seconds
            (48000, 60, (160, 120), 2, "s16", "fade", "BGRx", 1.23),
            (48000, 25, (128, 96), 2, "f32", "fade", "xRGB", 1.3),
            (44100, 30, (161, 97), 2, "s16", "clear", "BGRx", 1.1),
            (44100, 60, (160, 120), 1, "s16", "keep", "BGRx", 0.9),
            # audioconvert passes the six on, and the element takes the first two as the render does.
            (48000, 30, (96, 72), 6, "s16", "fade", "BGRx", 0.6),
        ]
        for rate, fps, (width, height), channels, samples, background, video_format, seconds in cases:
            with self.subTest(rate=rate, fps=fps, channels=channels, samples=samples, background=background):
                song = self.song(f"{rate}-{channels}-{samples}-{seconds}.wav", rate, channels, seconds, samples)
                expected = render_frames(song, width, height, fps, background)
                self.assertEqual(len(expected), frames_covering(int(rate * seconds), rate, fps))
                frames = frames_of(
                    f"filesrc location={song} ! decodebin ! audioconvert ! vortiga background={background} ! "
                    f"video/x-raw,format={video_format},width={width},height={height},framerate={fps}/1 ! "
                    "appsink name=out sync=false")
                self.assertEqual(len(frames), len(expected))
                self.assertSameFrames([f.data for f in frames], expected, video_format)
                self.assertTimestamps(frames, fps, 1)
                self.assertTrue(frames[0].discont)
                self.assertIn(f"format=(string){video_format}", frames[0].caps)

    def test_a_fractional_frame_rate_takes_each_frame_at_its_sample(self):
        """30000/1001: frame n starts at sample floor(n x 1001 x 48000 / 30000), where
        the render's still of that sample (cleared, so alone) must equal it."""
        song = self.song("ntsc.wav", 48000, 2, 1.1)
        frames = frames_of(f"filesrc location={song} ! decodebin ! audioconvert ! vortiga background=clear ! "
                           "video/x-raw,width=64,height=48,framerate=30000/1001 ! appsink name=out sync=false")
        self.assertEqual(len(frames), frames_covering(52800, 48000, 30000, 1001))
        self.assertTimestamps(frames, 30000, 1001)
        with tempfile.TemporaryDirectory() as scratch:
            for n in [0, 1, 2, 5, 29, len(frames) - 1]:
                with self.subTest(frame=n):
                    p = first_sample(n, 48000, 30000, 1001)
                    still = os.path.join(scratch, f"{n}.png")
                    result = subprocess.run([TOOL, "render", song, "--start", f"{p / 48000:.17g}", "--still", "0",
                                             "--background", "clear", "--size", "64x48", "-o", still, "-q"],
                                            capture_output=True, text=True)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    self.assertSameFrames([frames[n].data], {n: png_rgb24(still)}, first=n)

    def test_gst_launch_into_a_file(self):
        song = self.song("launch.wav", 48000, 2, 0.7)
        expected = render_frames(song, 96, 64, 50)
        with tempfile.TemporaryDirectory() as scratch:
            raw = os.path.join(scratch, "frames.bgrx")
            result = launch("filesrc", f"location={song}", "!", "decodebin", "!", "audioconvert", "!", "vortiga",
                            "!", "video/x-raw,width=96,height=64,framerate=50/1", "!", "filesink",
                            f"location={raw}")
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(raw, "rb") as f:
                data = f.read()
        size = 96 * 64 * 4
        self.assertEqual(len(data), len(expected) * size)
        self.assertSameFrames([data[i:i + size] for i in range(0, len(data), size)], expected)


class Pushed(FramesTest):
    """Buffers pushed by hand into the element's sink pad, as a demuxer or a
    live source might cut them: sizes that fit no frame, gaps in the stamps."""

    def setUp(self):
        self.feed = Feed("background=clear", "video/x-raw,width=80,height=60,framerate=30/1")
        self.addCleanup(self.feed.stop)

    def push(self, data, first):
        self.assertEqual(self.feed.push(data, first), Gst.FlowReturn.OK)

    def finish(self):
        return self.feed.finish()

    def pcm(self, song):
        with wave.open(song) as w:
            return w.readframes(w.getnframes())

    def test_any_buffer_sizes_give_the_render_frames(self):
        song = self.song("pushed.wav", 48000, 2, 1.0)
        data = self.pcm(song)
        chunks = random.Random(7)
        at = 0
        while at < len(data) // 4:
            count = min(chunks.choice([1, 3, 255, 256, 1152, 1601, 4000]), len(data) // 4 - at)
            self.push(data[at * 4:(at + count) * 4], at)
            at += count
        frames = self.finish()
        expected = render_frames(song, 80, 60, 30, "clear")
        self.assertEqual(len(frames), len(expected))
        self.assertSameFrames([f.data for f in frames], expected)
        self.assertTimestamps(frames, 30, 1)

    def test_a_jump_in_the_timestamps_restarts_the_frames_there(self):
        song = self.song("pushed.wav", 48000, 2, 1.0)
        data = self.pcm(song)
        half = 24000  # samples 0 ... 24000 at their place, the rest 1.5 s later
        self.push(data[:half * 4], 0)
        self.push(data[half * 4:], half + 72000)
        frames = self.finish()
        before = [f for f in frames if f.pts < SECOND]
        after = [f for f in frames if f.pts >= SECOND]
        # Frames before the jump end where the samples before it run out ...
        self.assertEqual(len(before), frames_covering(half, 48000, 30))
        # ... and start again at the first frame of the new place, marked as such.
        restart = frames_covering(half + 72000, 48000, 30)
        self.assertEqual(after[0].pts, frame_time(restart, 30, 1))
        self.assertTrue(after[0].discont)
        self.assertFalse(any(f.discont for f in after[1:]))
        self.assertEqual(len(after), frames_covering(len(data) // 4 + 72000, 48000, 30) - restart)
        self.assertTimestamps(after, 30, 1, first=restart)


class Gaps(FramesTest):
    """Buffers pushed by hand with gaps, overlaps and DISCONT in their stamps
    (48 kHz, 30 frames a second: frame n starts at sample 1600 n). A gap of
    more than 40 ms, or any in a buffer marked DISCONT, is skipped: the frames
    of the sound before it end with it and start again at the new place,
    marked DISCONT. Less is closed up. Frames the sound goes back over are
    not shown again, so the timestamps never go back."""

    def pcm(self):
        with wave.open(self.song("gaps.wav", 48000, 2, 1.0)) as w:
            return w.readframes(w.getnframes())

    def feed(self, pushes):
        """Each push: samples [start, end) of the file, stamped at sample `at`, marked DISCONT or not."""
        data = self.pcm()
        feed = Feed("background=clear", "video/x-raw,width=80,height=60,framerate=30/1")
        self.addCleanup(feed.stop)
        for start, end, at, discont in pushes:
            self.assertEqual(feed.push(data[start * 4:end * 4], at, discont), Gst.FlowReturn.OK)
        frames = feed.finish()
        feed.stop()
        return frames

    def test_gaps_and_overlaps(self):
        half = [(0, 24000, 0, False)]  # frames 0 ... 14 drawn, 15 on needs more sound
        cases = [  # name, pushes, frames shown, where they start again (DISCONT), the render's frames
            ("back 0.25 s over shown frames", half + [(24000, 48000, 12000, False)],
             list(range(0, 23)), [0, 15], False),
            ("forward 0.1 s", half + [(24000, 48000, 28800, False)],
             list(range(0, 15)) + list(range(18, 33)), [0, 18], False),
            ("a 10 ms gap marked DISCONT", half + [(24000, 48000, 24480, True)],
             list(range(0, 15)) + list(range(16, 31)), [0, 16], False),
            ("the same gap unmarked closes up", half + [(24000, 48000, 24480, False)],
             list(range(0, 30)), [0], True),
            ("DISCONT where the samples end goes on", half + [(24000, 48000, 24000, True)],
             list(range(0, 30)), [0], True),
            ("unstamped goes on", half + [(24000, 48000, None, False)], list(range(0, 30)), [0], True),
            ("back 20 ms unmarked goes on", half + [(24000, 48000, 23040, False)], list(range(0, 30)), [0], True),
            ("back 20 ms marked DISCONT", half + [(24000, 48000, 23040, True)], list(range(0, 30)), [0, 15],
             False),
            ("the same sound again", half + [(0, 24000, 0, False)], list(range(0, 15)), [0], False),
        ]
        expected = render_frames(self.song("gaps.wav", 48000, 2, 1.0), 80, 60, 30, "clear")
        for name, pushes, shown, starts, rendered in cases:
            with self.subTest(name):
                frames = self.feed(pushes)
                self.assertEqual([f.pts for f in frames], [frame_time(n, 30, 1) for n in shown])
                self.assertEqual([f.duration for f in frames],
                                 [frame_time(n + 1, 30, 1) - frame_time(n, 30, 1) for n in shown])
                self.assertEqual([shown[i] for i, f in enumerate(frames) if f.discont], starts)
                if rendered:
                    self.assertSameFrames([f.data for f in frames], expected)

    def test_after_going_back_the_frames_are_those_of_the_sound_at_its_new_place(self):
        back = self.feed([(0, 24000, 0, False), (24000, 48000, 12000, False)])
        alone = self.feed([(24000, 48000, 12000, False)])  # frames 8 ... 22
        self.assertEqual([f.pts for f in alone], [frame_time(n, 30, 1) for n in range(8, 23)])
        self.assertTrue(all(a.data == b.data for a, b in zip(back[15:], alone[15 - 8:])))
        self.assertEqual(len(back[15:]), len(alone[15 - 8:]))

    def test_another_rate_ends_the_sound_before_it_with_its_last_frames(self):
        data = self.pcm()
        feed = Feed("background=clear", "video/x-raw,width=80,height=60,framerate=30/1")
        self.addCleanup(feed.stop)
        self.assertEqual(feed.push(data[:24800 * 4], 0), Gst.FlowReturn.OK)  # frame 15 waits for more
        self.assertTrue(feed.caps(44100))
        at = 24800 * 44100 // 48000  # where the first sound ended, counted at 44.1 kHz
        self.assertEqual(feed.push(data[:24000 * 4], at), Gst.FlowReturn.OK)
        frames = feed.finish()
        # Frame 15 over silence past the first sound's end, then the frames of the new rate from
        # the first whose waveform starts in it: none lost, none shown twice.
        again = frames_covering(at, 44100, 30)
        self.assertEqual(again, 16)
        shown = list(range(0, 16)) + list(range(again, frames_covering(at + 24000, 44100, 30)))
        self.assertEqual([f.pts for f in frames], [frame_time(n, 30, 1) for n in shown])
        self.assertEqual([shown[i] for i, f in enumerate(frames) if f.discont], [0, again])

    def test_a_new_segment_ends_the_sound_before_it_and_may_go_back(self):
        data = self.pcm()
        feed = Feed("background=clear", "video/x-raw,width=80,height=60,framerate=30/1")
        self.addCleanup(feed.stop)
        self.assertEqual(feed.push(data[:24800 * 4], 0), Gst.FlowReturn.OK)  # frame 15 waits for more
        base = 24800 * SECOND // 48000
        self.assertTrue(feed.segment(base))
        self.assertEqual(feed.push(data[:24000 * 4], 0), Gst.FlowReturn.OK)
        frames = feed.finish()
        shown = list(range(0, 16)) + list(range(0, 15))
        self.assertEqual([f.pts for f in frames], [frame_time(n, 30, 1) for n in shown])
        # The last frame of the first sound in the first segment, over silence as the render ends a sound.
        self.assertEqual([f.segment_base for f in frames], [0] * 16 + [base] * 15)
        self.assertEqual([i for i, f in enumerate(frames) if f.discont], [0, 16])
        self.assertTrue(all(a.data == b.data for a, b in zip(frames[:15], frames[16:])))


# Samples a frame's spectrum window reaches back before its first sample at
# 44.1 and 48 kHz: the window of 2048, less the look-ahead of 1152.
HISTORY = 896


class Seeking(FramesTest):
    def test_a_seek_mid_stream_goes_on_with_the_render_frames_of_the_new_place(self):
        """Upstream sends nothing before the seek point, so a frame whose window reaches back
        before it sees silence there; from the first frame whose window lies after it, every
        frame is the render's."""
        song = self.song("seek.wav", 48000, 2, 3.0)
        expected = render_frames(song, 80, 60, 30, "clear")
        cases = [  # seek to sample, the first frame drawn, the first frame whose window follows it
            (96000, 60, 61),  # 2.0 s: frame 60 starts there, its window 896 samples before
            (72480, 46, 46),  # 1.51 s: frame 46 starts 1120 samples on, its window after the seek
            (72000 + 1600 - HISTORY, 46, 46),  # frame 46's window starts exactly at the seek point
        ]
        for seek, at, settled in cases:
            with self.subTest(seek=seek):
                self.assertEqual(frames_covering(seek, 48000, 30), at)
                self.assertEqual(next(n for n in range(at, len(expected))
                                      if first_sample(n, 48000, 30) - HISTORY >= seek), settled)
                run = Run(f"filesrc location={song} ! decodebin ! audioconvert ! vortiga background=clear ! "
                          "video/x-raw,width=80,height=60,framerate=30/1 ! appsink name=out sync=false")
                self.addCleanup(run.stop)
                run.start(Gst.State.PAUSED)
                run.wait_async_done()
                self.assertTrue(run.pipeline.seek_simple(
                    Gst.Format.TIME, Gst.SeekFlags.FLUSH | Gst.SeekFlags.ACCURATE, seek * SECOND // 48000))
                run.wait_async_done()
                run.start()
                frames = run.collect()
                run.stop()
                self.assertEqual(len(frames), len(expected) - at)
                self.assertTimestamps(frames, 30, 1, first=at)
                self.assertTrue(frames[0].discont)
                self.assertSameFrames([f.data for f in frames[settled - at:]], expected, first=settled)


if __name__ == "__main__":
    unittest.main()
