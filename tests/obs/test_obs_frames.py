# SPDX-License-Identifier: GPL-2.0-or-later
"""The Vortiga source in real libobs: the frames OBS outputs are
`vortiga render`'s frames for the samples OBS plays at those frames' times,
byte for byte, in step with the sound OBS outputs, and with the transparent
background the alpha is the brightest channel and over black the colour is
the frame."""
import os
import shutil
import tempfile
import unittest

import obs_fixtures as fx

SIZE = (160, 120)
FRAME_SAMPLES = fx.RATE // 60  # one video frame at 60 fps
HISTORY = fx.RATE // 10  # frames whose window reaches before the sound began hold silence there


def settled(frames):
    """The logged frames whose whole window lies in the sound the source heard."""
    return [f for f in frames if f["first"] >= HISTORY]


class ObsFrames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = fx.Xvfb()
        cls.dir = tempfile.mkdtemp(prefix="vortiga-obs-")
        cls.wav = fx.write_wav(os.path.join(cls.dir, "music.wav"))
        cls.sound = fx.SoundIndex(cls.wav)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def play(self, name, *settings):
        work = os.path.join(self.dir, name)
        fx.run("play", work, self.xvfb, "wav=" + self.wav, "canvas=%dx%d" % SIZE, "ms=1800", *settings)
        return work

    def located(self, frame):
        """The index in the WAV of the frame's first sample, found from its waveform."""
        place = self.sound.find(frame["left"])
        self.assertIsNotNone(place, "frame at %d shows samples that are not in the file" % frame["video_ns"])
        return place

    def test_frames_are_the_renders_frames_for_the_samples_played(self):
        work = self.play("exact", "sync_ms=100")
        video = {stamp: pixels for stamp, _, _, pixels in fx.video_frames(work)}
        frames = [f for f in settled(fx.frame_log(work)) if f["video_ns"] in video]
        self.assertGreater(len(frames), 60, "too few frames drawn and output")
        lit = 0
        for frame in frames[::3]:
            place = self.located(frame)
            snapshot, expected = fx.offline(work, self.wav, place, *SIZE)
            with self.subTest(video_ns=frame["video_ns"], sample=place):
                # Bytes 0 to 3 are the time on each side's own clock; the module reads the rest.
                self.assertEqual(frame["snapshot"][4:], snapshot[4:])
                actual = fx.words_of(video[frame["video_ns"]])
                self.assertIsNone(fx.differences([w & 0xFFFFFF for w in actual], expected, SIZE[0]))
                self.assertTrue(all(w >> 24 == 0xFF for w in actual))
                lit += sum(1 for w in expected if w)
        self.assertGreater(lit, 0, "every frame compared was black")

    def test_each_frame_shows_the_sound_output_at_its_time(self):
        # (audio source's sync offset, the Vortiga source's offset): the
        # frame at video time T shows the sample OBS outputs at T + offset.
        for sync_ms, offset_ms in [(100, 0), (160, -60), (150, 50)]:
            with self.subTest(sync_ms=sync_ms, offset_ms=offset_ms):
                work = self.play("step-%d-%d" % (sync_ms, offset_ms), "sync_ms=%d" % sync_ms,
                                 "offset_ms=%d" % offset_ms)
                buffers = fx.audio_buffers(work)
                checked = 0
                for frame in settled(fx.frame_log(work)):
                    heard = fx.output_left_at(buffers, frame["video_ns"] + offset_ms * 1_000_000)
                    if heard is None or not any(heard):
                        continue  # before the sound reached the output, or after it
                    output_place = self.sound.find(heard)
                    self.assertIsNotNone(output_place, "OBS output samples that are not in the file")
                    self.assertLessEqual(abs(self.located(frame) - output_place), FRAME_SAMPLES,
                                         "frame at %d" % frame["video_ns"])
                    self.assertFalse(frame["late"])
                    # OBS's own stamp for the sample shown, against the frame's time.
                    self.assertLessEqual(abs(frame["first_ns"] - frame["video_ns"] - offset_ms * 1_000_000),
                                         1_000_000_000 // 60)
                    checked += 1
                self.assertGreater(checked, 40)

    def test_transparent_background(self):
        # Nothing under the source: the alpha is each pixel's brightest channel.
        # A black colour source under it: the colour is the frame itself.
        for under in ["", "black"]:
            with self.subTest(under=under or "nothing"):
                work = self.play("alpha-" + (under or "none"), "sync_ms=100", "transparent=1", "under=" + under)
                video = {stamp: pixels for stamp, _, _, pixels in fx.video_frames(work)}
                frames = [f for f in settled(fx.frame_log(work)) if f["video_ns"] in video][::10]
                self.assertGreater(len(frames), 5)
                see_through = 0
                for frame in frames:
                    _, expected = fx.offline(work, self.wav, self.located(frame), *SIZE)
                    actual = fx.words_of(video[frame["video_ns"]])
                    if under:
                        self.assertIsNone(fx.differences([w & 0xFFFFFF for w in actual], expected, SIZE[0]))
                        self.assertTrue(all(w >> 24 == 0xFF for w in actual))
                        continue
                    alphas = [w >> 24 for w in actual]
                    brightest = [max(e >> 16, (e >> 8) & 0xFF, e & 0xFF) for e in expected]
                    self.assertEqual(alphas, brightest)
                    see_through += alphas.count(0)
                if not under:
                    self.assertGreater(see_through, 0)


if __name__ == "__main__":
    unittest.main()
