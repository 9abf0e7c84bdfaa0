# SPDX-License-Identifier: GPL-2.0-or-later
"""play on the desktop's session bus as an MPRIS2 player, driven by
playerctl on a D-Bus session of the test's own: its status, its metadata
from the file's tags, play, pause, next, previous, seek, set position,
volume and quit; without a session bus the window plays as before."""
import os
import re
import shutil
import subprocess
import time
import unittest

from live_harness import LiveCase, wait_for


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
