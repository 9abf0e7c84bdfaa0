# SPDX-License-Identifier: GPL-2.0-or-later
"""Bad input and faults, each told in one line: a file's own error exactly as
`render` gives it (status 2), a bad file in a play list skipped and the rest
played, no display, no sound server (status 1), and the sound server or the
X server killed mid-play (status 1 within a second, no hang); with -v a
decoder's own lines before the tool's, as in `render`."""
import os
import signal
import subprocess
import time
import unittest

from live_harness import TOOL, LiveCase, Servers, Window, music, write_wav


class Faults(LiveCase):
    def run_tool(self, *args, **env):
        return subprocess.run([TOOL, *args], env=self.servers.env(**env), capture_output=True, text=True,
                              timeout=30)

    def test_a_file_fails_exactly_as_in_render(self):
        text = os.path.join(self.work, "notes.wav")
        with open(text, "w") as f:
            f.write("not a sound\n")
        for path in (os.path.join(self.work, "missing.flac"), text):
            with self.subTest(path=path):
                render = self.run_tool("render", path, "-o", os.path.join(self.work, "out.mp4"))
                play = self.run_tool("play", path)
                self.assertEqual((play.returncode, render.returncode), (2, 2))
                self.assertEqual(play.stderr, render.stderr)
                self.assertOneLine(play.stderr)

    def test_the_frame_log_never_overwrites_an_input(self):
        with open(self.song, "rb") as f:
            before = f.read()
        result = self.run_tool("play", self.song, "--frame-log", self.song)
        self.assertEqual(result.returncode, 2)
        self.assertOneLine(result.stderr, "is the audio file")
        with open(self.song, "rb") as f:
            self.assertEqual(f.read(), before)

    def test_a_folder_without_sound_files(self):
        pictures = os.path.join(self.work, "pictures")
        os.makedirs(pictures, exist_ok=True)
        with open(os.path.join(pictures, "cover.jpg"), "w") as f:
            f.write("x")
        result = self.run_tool("play", pictures)
        self.assertEqual(result.returncode, 2)
        self.assertOneLine(result.stderr, pictures, "no sound files")

    def test_a_bad_file_in_a_play_list_is_skipped_and_the_rest_played(self):
        short = os.path.join(self.work, "short.wav")
        write_wav(short, 22050, 0.6, music(22050))
        broken = os.path.join(self.work, "broken.wav")
        with open(short, "rb") as f, open(broken, "wb") as out:
            out.write(f.read()[:30])  # a header cut short
        window = Window(self.servers, "play", short, broken, os.path.join(self.work, "gone.ogg"), short,
                        "--size", "64x48", "-q")
        self.windows.append(window)
        self.assertEqual(window.wait(30), 2, "the list played, and the failures told")
        lines = window.stderr().strip().splitlines()
        self.assertEqual(len(lines), 2, window.stderr())
        self.assertIn("broken.wav", lines[0])
        self.assertIn("gone.ogg", lines[1])
        self.assertEqual(sorted({f[1] for f in window.frames()}), [0, 3])

    def test_verbose_lets_the_decoders_speak_as_in_render(self):
        # An MP3 with junk in its middle: libmpg123 (through libsndfile) notes
        # the bad header, on stderr only when asked.
        whole, junk = os.path.join(self.work, "whole.mp3"), os.path.join(self.work, "junk.mp3")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=440:d=2", "-ac", "2", "-c:a",
                        "libmp3lame", whole], check=True)
        with open(whole, "rb") as f, open(junk, "wb") as out:
            data = f.read()
            out.write(data[:len(data) // 2] + bytes(range(256)) * 12 + data[len(data) // 2:])
        words = "Illegal Audio-MPEG-Header"
        for flags, told in (([], False), (["-v"], True), (["--verbose"], True)):
            with self.subTest(flags=flags):
                window = Window(self.servers, "play", junk, "--size", "64x48", "-q", *flags)
                self.windows.append(window)
                status = window.wait(30)
                render = self.run_tool("render", junk, "-o", os.path.join(self.work, "out.mp4"), *flags)
                self.assertEqual((status, render.returncode), (2, 2), window.stderr())
                lines = window.stderr().strip().splitlines()
                self.assertEqual(lines[-1], render.stderr.strip().splitlines()[-1], "the tool's own line, last")
                self.assertEqual(any(words in line for line in lines[:-1]), told, window.stderr())
                self.assertEqual(words in render.stderr, told, render.stderr)
                if not told:
                    self.assertOneLine(window.stderr())

    def test_no_display(self):
        for command in (["play", self.song], ["listen"]):
            with self.subTest(command=command[0]):
                result = self.run_tool(*command, DISPLAY=None)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertOneLine(result.stderr, "cannot open a window")

    def test_a_display_that_is_not_there(self):
        result = self.run_tool("play", self.song, "--display", "3")
        self.assertEqual(result.returncode, 2)
        self.assertOneLine(result.stderr, "--display 3", "0 to 0")

    def test_no_sound_server(self):
        nowhere = "unix:" + os.path.join(self.work, "no-server-here")
        for command in (["play", self.song], ["listen"], ["sources"]):
            with self.subTest(command=command[0]):
                result = self.run_tool(*command, PULSE_SERVER=nowhere)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertOneLine(result.stderr, "cannot reach the sound server")

    def test_the_sound_server_killed_mid_play(self):
        for command in (["play", self.song], ["listen"]):
            with self.subTest(command=command[0]):
                window = self.start(*command, "--size", "64x48")
                window.wait_frames(10)
                self.servers.stop_pulse(signal.SIGKILL)
                killed = time.monotonic()
                try:
                    self.assertEqual(window.wait(5), 1)
                    self.assertLess(time.monotonic() - killed, 1.0)
                    self.assertOneLine(window.stderr(), "sound server")
                finally:
                    self.servers.start_pulse()


    def test_the_display_killed_mid_play(self):
        # An X server of its own for each, since this one does not come back.
        for command in (["play", self.song], ["listen"]):
            with self.subTest(command=command[0]):
                servers, window = Servers(self.screen), None
                try:
                    window = Window(servers, *command, "--size", "64x48", "-q").find()
                    window.wait_frames(10)
                    servers.xvfb.kill()
                    killed = time.monotonic()
                    self.assertEqual(window.wait(5), 1)
                    self.assertLess(time.monotonic() - killed, 1.0)
                    self.assertOneLine(window.stderr(), "the display went away")
                finally:
                    if window:
                        window.stop()
                    servers.stop()


if __name__ == "__main__":
    unittest.main()
