# SPDX-License-Identifier: GPL-2.0-or-later
"""The live window shows exactly the offline render's frames: a frame grabbed off
a real X server equals `vortiga render`'s frame for the sample the tool says it
showed, at a fixed size, at the window's own size, and fitted into a window of
another shape."""
import unittest

from live_harness import LiveCase, differences, offline_frame


class Pixels(LiveCase):
    def paused_frame(self, window):
        window.key("space")
        return self.settle(window)[-1]

    def test_frames_at_a_fixed_size_equal_the_offline_render(self):
        window = self.play(self.song, "--size", "320x240", "--background", "clear")
        window.wait_frames(20)
        for _ in range(3):  # a few places in the song, paused at each to look
            _, file, first, width, height, _, _ = self.paused_frame(window)
            self.assertEqual((file, width, height), (0, 320, 240))
            self.assertGreater(first, 0)
            self.assertShowsOffline(window, self.song, self.rate, first, width, height)
            window.key("space")
            window.wait_frames(len(window.frames()) + 25)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_the_frame_follows_the_window_in_pixels(self):
        window = self.play(self.song, "--background", "clear")
        window.wait_frames(10)
        self.assertEqual(window.frames()[-1][3:5], window.geometry()[2:])  # the window's own size
        first = self.paused_frame(window)[2]
        for width, height in ((257, 131), (64, 400)):
            window.resize(width, height)
            # Paused, the new size shows the same sound again, on a black buffer.
            last = self.settle(window)[-1]
            self.assertEqual(last[2:5], (first, width, height))
            self.assertShowsOffline(window, self.song, self.rate, first, width, height)

    def test_a_fixed_frame_is_fitted_with_its_aspect_kept(self):
        window = self.play(self.song, "--size", "160x120", "--background", "clear")
        window.wait_frames(10)
        first = self.paused_frame(window)[2]
        window.resize(400, 120)  # as tall as the frame: drawn pixel for pixel, bars either side
        self.settle(window)
        rows = window.grab()
        self.assertEqual((len(rows[0]), len(rows)), (400, 120))
        expected = offline_frame(self.work, self.song, self.rate, first, 160, 120)
        self.assertIsNone(differences([row[120:280] for row in rows], expected))
        self.assertFalse(any(p for row in rows for p in row[:120] + row[280:]), "the bars are black")
        self.assertEqual(window.frames()[-1][3:5], (160, 120), "the frame keeps its size")


if __name__ == "__main__":
    unittest.main()
