# SPDX-License-Identifier: GPL-2.0-or-later
"""The overlay fits the window whatever its size: grabbed off the screen at
200x150 through 3840x2160, the help and the status line each lie wholly
inside the window, apart from each other, and the help grows with the
window instead of staying small on a large one; the status line says more
while the sound is muted."""
import time
import unittest

from live_harness import LiveCase, wait_for

STATUS_GONE_S = 4.3  # shown for 3 s, faded over 1 s


def changed_box(a, b):
    """The smallest (left, top, right, bottom) holding every pixel where two grabs differ, or None."""
    left = top = right = bottom = None
    for y, (row_a, row_b) in enumerate(zip(a, b)):
        if row_a == row_b:
            continue
        xs = [x for x, (p, q) in enumerate(zip(row_a, row_b)) if p != q]
        top = y if top is None else top
        bottom = y
        left = xs[0] if left is None else min(left, xs[0])
        right = xs[-1] if right is None else max(right, xs[-1])
    return None if top is None else (left, top, right, bottom)


class Overlay(LiveCase):
    screen = "3840x2160"

    def test_the_help_and_the_status_line_fit_from_200x150_to_3840x2160(self):
        window = self.play(self.song, "--background", "clear", quiet=False)
        window.wait_frames(10)
        window.move(0, 0)
        window.key("space")  # paused: the picture stands still under the overlay
        self.settle(window)
        time.sleep(STATUS_GONE_S)
        for width, height in ((200, 150), (320, 240), (500, 300), (1920, 1080), (3840, 2160)):
            with self.subTest(size="%dx%d" % (width, height)):
                window.resize(width, height)
                wait_for(lambda: window.frames()[-1][3:5] == (width, height), 10, "a %dx%d frame" % (width, height))
                time.sleep(0.3)
                bare = window.grab()
                window.key("h")  # the help on, and the status line with it
                time.sleep(0.5)
                both = window.grab()
                window.key("h")  # the help off, the status line again
                time.sleep(0.5)
                status_only = window.grab()
                help_box = changed_box(both, status_only)
                status_box = changed_box(status_only, bare)
                self.assertIsNotNone(help_box, "no help on the screen")
                self.assertIsNotNone(status_box, "no status line on the screen")
                for name, (left, top, right, bottom) in (("help", help_box), ("status", status_box)):
                    self.assertTrue(left > 0 and top > 0 and right < width - 1 and bottom < height - 1,
                                    "the %s reaches the window's edge (cut off): %s in %dx%d"
                                    % (name, (left, top, right, bottom), width, height))
                self.assertLess(help_box[3], status_box[1], "the help over the status line: %s, %s"
                                % (help_box, status_box))
                if height >= 1080:
                    self.assertGreater(help_box[3] - help_box[1], height * 0.3, "the help is small: %s" % (help_box,))
                time.sleep(STATUS_GONE_S)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_the_status_line_says_muted_while_muted(self):
        window = self.play(self.song, "--size", "64x48", "--background", "clear", quiet=False)
        window.wait_frames(10)
        window.move(0, 0)
        window.resize(1000, 300)  # room for the whole line at its size: the small frame scaled up
        time.sleep(0.5)
        window.key("space")  # paused: the picture and the status line's time stand still
        self.settle(window)
        time.sleep(STATUS_GONE_S)
        bare = window.grab()
        widths = []
        for state in ("muted", "heard again"):
            with self.subTest(state=state):
                window.key("m")
                time.sleep(0.5)
                box = changed_box(window.grab(), bare)
                self.assertIsNotNone(box, "no status line on the screen")
                widths.append(box[2] - box[0])
                time.sleep(STATUS_GONE_S)
        self.assertGreater(widths[0], widths[1], "the status line says no more while muted: %s" % widths)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

if __name__ == "__main__":
    unittest.main()
