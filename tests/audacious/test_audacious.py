# SPDX-License-Identifier: GPL-2.0-or-later
"""The visualization plug-in in the real Audacious 4.2 with its Qt interface
(and, for the widget, its GTK one), under Xvfb, SDL's output on its dummy driver, a file played from the command
line: the widget shows the module's picture, each frame drawn is `vortiga
render`'s frame for its sample, and switching the plug-in off and on while
playing and a change of song keep it so."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zlib

from aud_harness import Bus, Player, Servers, grab, make_tree, music, offline_crc, wait_for, write_wav

RATE = 44100
SIZE = (320, 240)


class AudaciousTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="vortiga-audacious-")
        cls.servers = cls.bus = None
        try:
            cls.servers = Servers(screen="1920x1080")  # room for the dock beside the main window
            cls.bus = Bus(cls.work)
            cls.program = make_tree(os.path.join(cls.work, "tree"))
        except BaseException:
            cls.tearDownClass()  # unittest does not when setUpClass fails
            raise
        cls.song = os.path.join(cls.work, "song.wav")
        write_wav(cls.song, RATE, 8, music(RATE))
        # A second song that sounds otherwise: the chord an octave up, the beat at 300 ms.
        cls.other = os.path.join(cls.work, "other.wav")
        tune = music(RATE)
        write_wav(cls.other, RATE, 6, lambda i: tune(2 * i + 7919))

    @classmethod
    def tearDownClass(cls):
        if cls.bus:
            cls.bus.stop()
        if cls.servers:
            cls.servers.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.players = []

    def tearDown(self):
        for player in self.players:
            player.stop()

    def player(self, **options):
        player = Player(self.servers, self.bus, self.program, self.work, **options)
        self.players.append(player)
        return player

    def assertMatchesRender(self, frames, audio, what, every=1):
        """Each frame's CRC is that of render's frame for its first sample."""
        checked = 0
        for frame in frames[::every]:
            _, n, first, width, height, crc, _, _ = frame
            self.assertEqual((width, height), SIZE)
            expected = offline_crc(self.work, audio, RATE, first, width, height)
            self.assertEqual(crc, expected, "%s: frame %d (sample %d) is not render's" % (what, n, first))
            checked += 1
        self.assertGreater(checked, 0, what)

    def test_frames_are_renders_for_the_samples_heard(self):
        player = self.player()
        player.start(self.song)
        frames = player.wait_frames(120)
        firsts = [f[2] for f in frames]
        self.assertEqual(firsts, sorted(set(firsts)), "first samples must rise")
        # In step with the sound: the sample of each frame follows the wall clock.
        (_, _, first_a, _, _, _, shown_a, _), (_, _, first_b, _, _, _, shown_b, _) = frames[10], frames[-1]
        heard = (first_b - first_a) / RATE
        elapsed = (shown_b - shown_a) / 1e9
        self.assertAlmostEqual(heard, elapsed, delta=0.1)
        self.assertMatchesRender(frames[:120], self.song, "playing", every=7)

    def test_the_widget_shows_the_modules_picture_scaled_with_its_aspect_kept(self):
        for interface in ("qt", "gtk"):
            with self.subTest(interface=interface):
                self.widget_shows_the_picture(interface)

    def widget_shows_the_picture(self, interface):
        player = self.player(interface=interface)
        player.start(self.song)
        player.wait_frames(10)
        dock = wait_for(player.dock, 20, "the visualization's dock window")
        player.xdotool("windowmove", dock, "820", "0")
        # The widget the size of the picture: the picture as it is.
        wait_for(lambda: player.widget() and player.widget()[0] >= 820, 10, "the widget to be placed")
        for _ in range(3):
            _, _, w, h = player.widget()
            if (w, h) == SIZE:
                break
            geometry = subprocess_geometry(player, dock)
            player.xdotool("windowsize", dock, str(geometry[0] + SIZE[0] - w), str(geometry[1] + SIZE[1] - h))
            wait_for(lambda: player.widget()[2:] != (w, h), 10, "the widget to change size")
        x, y, w, h = player.widget()
        self.assertEqual((w, h), SIZE)
        player.audtool("playback-pause")
        player.settle()
        last = player.frames()[-1]
        shown = wait_for(lambda: (lambda g: zlib.crc32(g) & 0xFFFFFFFF == last[5] and g)(grab(self.servers, x, y, w, h)),
                         10, "the last frame on the screen")
        lit = sum(1 for i in range(0, len(shown), 4) if shown[i:i + 3] != b"\0\0\0")
        self.assertGreater(lit, w * h // 50, "the module's picture, not an empty widget")
        self.assertEqual(last[5], offline_crc(self.work, self.song, RATE, last[2], *SIZE))
        # Wider than the picture: black on either side, the picture's height filling the widget.
        geometry = subprocess_geometry(player, dock)
        player.xdotool("windowsize", dock, str(geometry[0] + 640 - w), str(geometry[1] + 300 - h))
        wait_for(lambda: player.widget()[2:] == (640, 300), 10, "the widget at 640x300")
        x, y, w, h = player.widget()
        time.sleep(0.3)
        picture = grab(self.servers, x, y, w, h)
        fit_x, fit_w = 120, 400  # 300 high at 4:3, centred
        rows = [picture[row * w * 4:(row + 1) * w * 4] for row in range(h)]
        bars = b"".join(r[:fit_x * 4] + r[(fit_x + fit_w) * 4:] for r in rows)
        self.assertEqual(bars, bytes(len(bars)), "the sides beside the picture are black")
        inside = b"".join(r[fit_x * 4:(fit_x + fit_w) * 4] for r in rows)
        lit_inside = sum(1 for i in range(0, len(inside), 4) if inside[i:i + 3] != b"\0\0\0")
        self.assertGreater(lit_inside, lit * (fit_w * h) / (SIZE[0] * SIZE[1]) / 2,
                           "the picture fills the middle, scaled up")
        player.stop()

    def test_switched_off_and_on_while_playing_and_a_change_of_song(self):
        player = self.player()
        player.start(self.song, self.other)
        player.wait_frames(30)
        wait_for(player.dock, 20, "the visualization's dock window")
        # audtool's plugin-is-enabled answers by its exit status alone.
        self.assertEqual(player.audtool("plugin-is-enabled", "vortiga-tap").returncode, 0, "the tap is on")
        self.assertEqual(player.audtool("plugin-enable", "vortiga", "off").returncode, 0)
        wait_for(lambda: player.dock() is None, 10, "the dock to go")
        self.assertEqual(player.audtool("plugin-is-enabled", "vortiga-tap").returncode, 1,
                         "the sound tap goes with the visualization")
        count = len(player.frames())
        time.sleep(0.5)
        self.assertEqual(len(player.frames()), count, "no frames while switched off")
        self.assertEqual(player.audtool("plugin-enable", "vortiga", "on").returncode, 0)
        wait_for(player.dock, 20, "the dock to come back")
        self.assertEqual(player.audtool("plugin-is-enabled", "vortiga-tap").returncode, 0, "the tap is back")
        entries = wait_for(lambda: (lambda e: sum(1 for x in e if x[0] == "frame") > count + 30 and e)(
            player.entries()), 20, "frames after switching on")
        starts = [i for i, e in enumerate(entries) if e == ("mark", "start")]
        self.assertEqual(len(starts), 2, "two sessions in the log")
        self.assertIn(("mark", "join"), entries[starts[1]:], "the second joins the song playing")
        again = [e for e in entries[starts[1]:] if e[0] == "frame"]
        self.assertGreater(len(again), 30)
        self.assertLess(again[0][2], 8 * RATE, "the same song, where it had got to")
        self.assertGreater(again[0][2], count / 70 * RATE, "not from the song's start")
        # The first song ends and the second plays: its frames are render's of the second file.
        def second_song():
            log = player.entries()
            songs = [i for i, e in enumerate(log) if e == ("mark", "song")]
            tail = [e for e in log[songs[-1]:] if e[0] == "frame"] if songs and songs[-1] > starts[1] else []
            return len(tail) > 60 and tail
        tail = wait_for(second_song, 30, "frames of the second song")
        self.assertLess(tail[0][2], RATE, "the second song from its start")
        self.assertMatchesRender(tail[:60], self.other, "the second song", every=6)

    def test_a_file_that_is_no_module_is_a_line_in_the_log_and_the_widget(self):
        player = self.player(module=os.path.join(self.work, "song.wav"))
        player.start(self.song)
        wait_for(lambda: "Vortiga: " in player.output(), 20, "the plug-in's line in Audacious's output")
        line = [l for l in player.output().splitlines() if "Vortiga: " in l][0]
        self.assertIn("song.wav", line)
        wait_for(player.dock, 20, "the visualization's dock window")
        time.sleep(1)
        self.assertEqual(player.audtool("playback-playing").returncode, 0, "Audacious plays on")
        self.assertEqual(player.frames(), [], "nothing drawn")
        # The widget says so: white text on black.
        x, y, w, h = wait_for(player.widget, 10, "the widget to be placed")
        words = grab(self.servers, x, y, w, h)
        white = sum(1 for i in range(0, len(words), 4) if words[i:i + 3] == b"\xff\xff\xff")
        self.assertGreater(white, 20, "the problem written in the widget")


def subprocess_geometry(player, window):
    """The window's size, as xdotool reports it."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=player.env(), check=True,
                         capture_output=True, text=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


if __name__ == "__main__":
    unittest.main()
