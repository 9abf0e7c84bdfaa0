# SPDX-License-Identifier: GPL-2.0-or-later
"""play on the desktop's session bus as an MPRIS2 player, driven by
playerctl on a D-Bus session of the test's own: its status, its metadata
from the file's tags, play, pause, next, previous, seek, set position,
volume and quit; a call does what its key does (stop, a seek past the end,
the status line), the volume reads 0 while muted; without a session bus the
window plays as before."""
import os
import re
import shutil
import subprocess
import time
import unittest

from live_harness import LiveCase, wait_for

STATUS_GONE_S = 4.3  # the status line shows for 3 s after a change, and fades over 1 s


class Mpris(LiveCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.bus = os.path.join(cls.servers.dir, "bus")
        cls.daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=unix:path=" + cls.bus], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(cls.bus), 10, "the D-Bus session")
        cls.album = os.path.join(cls.work, "album")
        os.makedirs(cls.album)
        for i, (artist, title) in enumerate((("First Band", "First Song"), ("Second Band", "Second Song"))):
            subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", cls.song, "-metadata", "artist=" + artist,
                            "-metadata", "title=" + title, "-metadata", "album=The Album",
                            os.path.join(cls.album, "%02d.flac" % (i + 1))], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.daemon.terminate()
        cls.daemon.wait()
        super().tearDownClass()

    def env(self):
        return self.servers.env(DBUS_SESSION_BUS_ADDRESS="unix:path=" + self.bus)

    def playerctl(self, *args):
        result = subprocess.run(["playerctl", "--player=vortiga", *args], env=self.env(), capture_output=True,
                                text=True, timeout=10)
        return result.stdout.strip() if result.returncode == 0 else None

    def sink_volume(self):
        found = re.findall(r"Volume: front-left: \d+ /\s+(\d+)%", self.servers.pactl("list", "sink-inputs"))
        return int(found[0]) if found else None

    def test_playerctl_reads_and_drives_the_player(self):
        window = self.play(self.album, "--size", "64x48", env=self.env())
        window.wait_frames(5)
        wait_for(lambda: self.playerctl("status") == "Playing", 10, "the player on the bus")
        self.assertEqual(self.playerctl("metadata", "--format", "{{artist}} | {{title}} | {{album}}"),
                         "First Band | First Song | The Album")
        self.assertEqual(self.playerctl("metadata", "mpris:length"), "12000000")

        self.playerctl("pause")
        wait_for(lambda: self.playerctl("status") == "Paused", 5, "paused over the bus")
        frames = self.settle(window)
        time.sleep(0.4)
        self.assertEqual(window.frames(), frames, "no frame while paused")
        self.playerctl("play")
        wait_for(lambda: self.playerctl("status") == "Playing", 5, "playing again over the bus")
        window.wait_frames(len(frames) + 10)

        self.playerctl("position", "8")  # SetPosition on the track playing
        wait_for(lambda: abs(window.frames()[-1][2] / self.rate - 8) < 0.5, 10, "frames at 8 s")
        self.playerctl("position", "3-")  # Seek 3 s back
        wait_for(lambda: abs(window.frames()[-1][2] / self.rate - 5) < 0.7, 10, "frames at 5 s")
        position = float(self.playerctl("position"))
        self.assertLess(abs(position - window.frames()[-1][2] / self.rate), 0.5, "the position the bus reads")

        self.playerctl("volume", "0.5")
        wait_for(lambda: self.sink_volume() == 50, 5, "the stream at 50 %")
        self.assertEqual(float(self.playerctl("volume")), 0.5)

        self.playerctl("next")
        wait_for(lambda: window.frames()[-1][1] == 1, 10, "the second file")
        wait_for(lambda: self.playerctl("metadata", "title") == "Second Song", 5, "its title on the bus")
        self.playerctl("next")  # the last file stays
        time.sleep(0.5)
        self.assertEqual(window.frames()[-1][1], 1)
        self.playerctl("previous")
        wait_for(lambda: window.frames()[-1][1] == 0, 10, "the first file again")

        subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.mpris.MediaPlayer2.vortiga",
                        "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"], env=self.env(), check=True)
        self.assertEqual(window.wait(5), 0, window.stderr())
        self.assertEqual(window.stderr(), "")

    def sink_muted(self):
        found = re.findall(r"Mute: (yes|no)", self.servers.pactl("list", "sink-inputs"))
        return found[0] == "yes" if found else None

    def test_a_call_does_what_its_key_does(self):
        def position(seconds):
            return lambda window: self.playerctl("position", str(seconds))

        def still_paused(window):
            frames = self.settle(window)
            time.sleep(0.5)
            return window.frames() == frames or "frames came after %d" % len(frames)

        def on_file(index, after_s=None, before_s=None):
            def check(window):
                wait_for(lambda: window.process.poll() is not None or window.frames()[-1][1] == index, 10,
                         "frames of file %d" % index)
                count = len(window.frames())
                wait_for(lambda: window.process.poll() is not None or len(window.frames()) >= count + 20, 15,
                         "more frames")  # it goes on playing there
                if window.process.poll() is not None:
                    return "the player ended (%d)" % window.process.returncode
                first = window.frames()[-1][2] / self.rate
                if window.frames()[-1][1] != index:
                    return "frames of file %d" % window.frames()[-1][1]
                if after_s is not None and first < after_s:
                    return "frames at %.1f s" % first
                if before_s is not None and first > before_s:
                    return "frames at %.1f s" % first
                return True
            return check

        cases = (  # what is done first; then by key and by the bus; what then holds
            ("stop twice stays paused", [], ["XF86AudioStop", "XF86AudioStop"], [("stop",), ("stop",)],
             still_paused),
            ("past the end of the first file: the next", [position(7)], ["Right"], [("position", "5+")],
             on_file(1, before_s=3)),
            ("past the end of the last file: it stays, as n does", [lambda w: self.playerctl("next"), position(7)],
             ["Right"], [("position", "5+")], on_file(1, after_s=7)),
        )
        for what, setup, keys, calls, check in cases:
            for way in ("key", "bus"):
                with self.subTest(what=what, way=way):
                    window = self.play(self.album, "--size", "64x48", env=self.env())
                    try:  # gone before the next takes the bus's name
                        window.wait_frames(5)
                        wait_for(lambda: self.playerctl("status") == "Playing", 10, "the player on the bus")
                        for step in setup:
                            step(window)
                            time.sleep(0.5)
                        if way == "key":
                            window.key(*keys)
                        else:
                            for call in calls:
                                self.playerctl(*call)
                        self.assertIs(check(window), True)
                    finally:
                        window.stop()

    def test_a_call_shows_the_status_line_as_a_key_does(self):
        window = self.play(self.song, "--size", "200x150", "--background", "clear", env=self.env(), quiet=False)
        window.wait_frames(10)
        window.key("space")  # paused: the picture stands still under the status line
        frames = self.settle(window)
        time.sleep(STATUS_GONE_S)
        bare = window.grab()
        self.playerctl("volume", "0.6")
        wait_for(lambda: window.grab() != bare, 3, "the status line after the call")
        self.assertEqual(window.frames(), frames, "no new frame: what changed is the status line")
        time.sleep(STATUS_GONE_S)
        self.assertEqual(window.grab(), bare, "the status line gone again")

    def test_the_volume_reads_0_while_muted(self):
        window = self.play(self.song, "--size", "64x48", env=self.env())
        window.wait_frames(5)
        wait_for(lambda: self.playerctl("status") == "Playing", 10, "the player on the bus")
        self.playerctl("volume", "0.4")
        wait_for(lambda: self.sink_volume() == 40, 5, "the stream at 40 %")
        steps = (  # what is done; then the volume the bus reads, the stream muted, its volume
            (("key", "m"), 0.0, True, 40),
            (("key", "m"), 0.4, False, 40),
            (("key", "XF86AudioMute"), 0.0, True, 40),
            (("bus", "0.7"), 0.7, False, 70),  # setting a volume ends the mute, as a volume key does
        )
        for (way, what), read, muted, volume in steps:
            with self.subTest(way=way, what=what):
                if way == "key":
                    window.key(what)
                else:
                    self.playerctl("volume", what)
                wait_for(lambda: self.sink_muted() == muted and self.sink_volume() == volume, 5,
                         "the stream %s at %d %%" % ("muted" if muted else "heard", volume))
                wait_for(lambda: self.playerctl("volume") is not None and
                         abs(float(self.playerctl("volume")) - read) < 1e-9, 5,
                         "the bus reading %.1f (it reads %s)" % (read, self.playerctl("volume")))

    def test_two_players_each_have_a_name(self):
        first = self.play(self.song, "--size", "64x48", env=self.env())
        second = self.play(self.song, "--size", "64x48", env=self.env())
        first.wait_frames(3)
        second.wait_frames(3)
        names = sorted(subprocess.run(["playerctl", "--list-all"], env=self.env(), capture_output=True,
                                      text=True).stdout.split())
        pids = {first.process.pid, second.process.pid}
        self.assertEqual(len(names), 2, names)
        self.assertEqual(names[0], "vortiga")
        self.assertIn(names[1], {"vortiga.instance%d" % pid for pid in pids})

    def test_without_a_session_bus_it_plays_as_before(self):
        env = self.servers.env(DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(self.work, "no-bus-here"))
        window = self.play(self.song, "--size", "64x48", env=env)
        window.wait_frames(10)
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())
        self.assertEqual(window.stderr(), "")


if __name__ == "__main__":
    unittest.main()
