# SPDX-License-Identifier: GPL-2.0-or-later
"""vortiga in the real VLC: every picture the video output writes is
`vortiga render`'s frame for the sample its date names, byte for byte, and
the sound VLC writes is the input's, untouched."""
import os
import unittest

from vlc_fixtures import MICROSECONDS, Vlc, first_sample, match_pictures, render_words, scratch, wav_data, write_wav

SECONDS = 2


class EveryFrame(unittest.TestCase):
    # rate, channels, sample format, picture size (None: VLC asked for none)
    CASES = [
        (48000, 2, "s16", None),
        (44100, 2, "s16", (320, 240)),
        (48000, 1, "float", (320, 240)),
        (44100, 1, "s16", None),
        (44100, 6, "float", (160, 90)),
    ]

    def test_every_picture_is_the_renders_frame(self):
        for rate, channels, sample_format, size in self.CASES:
            with self.subTest(rate=rate, channels=channels, format=sample_format, size=size), scratch() as folder:
                audio = os.path.join(folder, "tone.wav")
                data = write_wav(audio, rate, channels, SECONDS, sample_format)
                audio_format = "float32" if sample_format == "float" else "s16"
                vlc = Vlc(folder, [audio], size=size, audio_format=audio_format).run()
                width, height = size or (640, 480)

                fields, pictures = vlc.pictures()
                self.assertEqual(fields[:3], ["RV32", f"W{width}", f"H{height}"])
                self.assertIn("Ip", fields, "the pictures are progressive")
                self.assertIn("F30:1", fields)

                opens = vlc.opens()
                self.assertEqual(len(opens), 1)
                opened, logged = opens[0]
                self.assertEqual((opened["rate"], opened["channels"], opened["module"]),
                                 (str(rate), str(channels), "ok"))
                # Every frame of the sound, in order, none let go of as late.
                frames = -(-rate * SECONDS * 30 // rate)
                self.assertEqual([entry[1] for entry in logged], list(range(frames)))
                self.assertEqual({entry[0] for entry in logged}, {0})
                self.assertEqual([entry[2] for entry in logged], [first_sample(n, rate) for n in range(frames)])
                # Each picture dated when its first sample is heard.
                start = logged[0][3]
                self.assertEqual([date - start for _, _, _, date, _ in logged],
                                 [first * MICROSECONDS // rate for _, _, first, _, _ in logged])

                indices, shown_again = match_pictures(self, pictures, logged)
                self.assertLessEqual(shown_again, 3)
                expected = render_words(audio, width, height)
                self.assertEqual(len(expected), frames)
                for picture, index in zip(pictures, indices):
                    n = logged[index][1]
                    self.assertTrue(picture == expected[n], f"picture of frame {n} differs from the render's")

                # The sound goes on as VLC would play it without us: 16-bit
                # samples as they are in the file; VLC resamples float
                # files on their way to the file output, visualized or not.
                written = wav_data(vlc.sound)
                with scratch() as alone:
                    unseen = wav_data(Vlc(alone, [audio], audio_format=audio_format, visual="none").run().sound)
                self.assertTrue(written == unseen, f"the sound VLC wrote with vortiga ({len(written)} bytes) is "
                                                   f"not the sound it writes without ({len(unseen)} bytes)")
                if sample_format == "s16":
                    self.assertTrue(written == data, "the sound VLC wrote is not the file's")


if __name__ == "__main__":
    unittest.main()
