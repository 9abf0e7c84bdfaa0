# SPDX-License-Identifier: GPL-2.0-or-later
"""Keys and window changes, typed and made with xdotool on a real X server:
pause freezes the frame, seeking moves the sound shown, n and p change files,
b changes the background, h puts the help over the picture and takes it off
again without touching the frame, the volume keys reach the sound server, m
and the mute key silence what the output plays and bring it back at its
volume, sizes from 1x1 to 3840x2160 work, in full screen the pointer hides
once still and comes back when moved, and q or closing the window ends with 0."""
import os
import re
import shutil
import signal
import subprocess
import time
import unittest

from live_harness import LiveCase, Window, differences, offline_frame, wait_for, write_wav, music


class Keys(LiveCase):
    def two_files(self, name):
        """A folder of two copies of the song, "01 a.wav" and "02 b.wav"."""
        folder = os.path.join(self.work, name)
        os.makedirs(folder, exist_ok=True)
        for file in ("01 a.wav", "02 b.wav"):
            shutil.copy(self.song, os.path.join(folder, file))
        return folder

    def test_pause_freezes_the_frame(self):
        window = self.play(self.song, "--size", "200x150")
        window.wait_frames(10)
        window.key("space")
        frames = self.settle(window)
        picture = window.grab()
        time.sleep(0.6)
        self.assertEqual(window.frames(), frames, "no frame while paused")
        self.assertEqual(window.grab(), picture)
        window.key("space")
        window.wait_frames(len(frames) + 10)  # and playing again
        self.assertGreater(window.frames()[-1][2], frames[-1][2])

    def test_seeking_moves_the_sound_shown_by_five_seconds(self):
        window = self.play(self.song, "--size", "64x48")
        window.wait_frames(10)
        step = 5 * self.rate
        for key, sign in (("Right", 1), ("Left", -1)):
            before = window.frames()[-1][2]
            window.key(key)
            # The first frame of the new place, give or take the time the key took.
            after = wait_for(lambda: [f for f in window.frames() if abs(f[2] - (before + sign * step)) < self.rate],
                             10, "a frame near %+d s" % (5 * sign))[0]
            self.assertLess(abs(after[2] - (before + sign * step)), self.rate // 2, (before, after))

    def test_next_and_previous_file(self):
        folder = self.two_files("album")
        window = self.play(folder, "--size", "64x48")
        window.wait_frames(5)
        self.assertIn("01 a.wav", window.name())
        window.key("n")
        wait_for(lambda: window.frames()[-1][1] == 1, 10, "frames of the second file")
        self.assertIn("02 b.wav", window.name())
        window.key("p")
        wait_for(lambda: window.frames()[-1][1] == 0, 10, "frames of the first file again")
        self.assertIn("01 a.wav", window.name())

    def test_the_title_names_a_tagged_file_by_artist_and_title(self):
        folder = os.path.join(self.work, "tagged")
        os.makedirs(folder, exist_ok=True)
        cases = (  # file, its tags, what the title names
            ("01 both.flac", ("title=Night Drive", "artist=The Tones"), "The Tones \u2013 Night Drive"),
            ("02 title.m4a", ("title=Only A Title",), "Only A Title"),
            ("03 artist.ogg", ("artist=Nobody Named It",), "03 artist.ogg"),
            ("04 bare.wav", (), "04 bare.wav"),
        )
        for name, tags, _ in cases:
            args = ["ffmpeg", "-v", "error", "-nostdin", "-y", "-i", self.song, "-t", "4"]
            for tag in tags:
                args += ["-metadata", tag]
            subprocess.run(args + [os.path.join(folder, name)], check=True)
        window = self.play(folder, "--size", "64x48")
        for index, (name, _, shown) in enumerate(cases):
            with self.subTest(file=name):
                if index:
                    window.key("n")
                wait_for(lambda: window.frames() and window.frames()[-1][1] == index, 10, "frames of %s" % name)
                wait_for(lambda: window.name() == "Vortiga: " + shown, 5,
                         "the title %r (it is %r)" % (shown, window.name()))

    def test_b_cycles_the_background(self):
        window = self.play(self.song, "--size", "160x120", "--background", "clear")
        window.wait_frames(10)
        for presses, exact in ((1, False), (2, True)):  # clear -> fade (trails) -> keep -> clear
            window.key(*["b"] * presses)
            count = len(window.frames())
            window.wait_frames(count + 10)
            window.key("space")
            first = self.settle(window)[-1][2]
            expected = offline_frame(self.work, self.song, self.rate, first, 160, 120)
            if exact:
                self.assertIsNone(differences(window.grab(), expected), "cleared again")
            else:
                self.assertIsNotNone(differences(window.grab(), expected), "fading leaves trails")
            window.key("space")

    def test_help_goes_over_the_picture_and_off_again(self):
        window = self.play(self.song, "--size", "400x300", "--background", "clear")
        window.wait_frames(10)
        window.key("space")
        first = self.settle(window)[-1][2]
        expected = offline_frame(self.work, self.song, self.rate, first, 400, 300)
        window.key("h")
        shown = wait_for(lambda: differences(window.grab(), expected), 5, "the help on the screen")
        self.assertTrue(shown.startswith(tuple("123456789")), shown)
        self.assertGreater(int(shown.split()[0]), 500, "the keys written out in a font")
        window.key("question")
        wait_for(lambda: differences(window.grab(), expected) is None, 5, "the frame alone again")
        self.assertEqual(window.frames()[-1][2], first, "the overlay came and went without a new frame")

    def test_volume_keys_reach_the_sound_server(self):
        window = self.play(self.song, "--size", "64x48")
        window.wait_frames(5)
        window.key("Down", "Down", "Down", "Up")

        def volume():
            found = re.findall(r"Volume: front-left: \d+ /\s+(\d+)%", self.servers.pactl("list", "sink-inputs"))
            return found and int(found[0]) == 90 and found
        wait_for(volume, 5, "the stream's volume at 90 %")

    def test_m_and_the_mute_key_silence_the_sound_and_bring_it_back_at_its_volume(self):
        long_song = os.path.join(self.work, "long-song.wav")  # long enough for every step to be heard
        if not os.path.exists(long_song):
            write_wav(long_song, 22050, 45, music(22050))
        window = self.play(long_song, "--size", "64x48")
        window.wait_frames(5)

        def stream():
            listed = self.servers.pactl("list", "sink-inputs")
            mute = re.findall(r"Mute: (yes|no)", listed)
            volume = re.findall(r"Volume: front-left: \d+ /\s+(\d+)%", listed)
            return (mute[0] == "yes", int(volume[0])) if mute and volume else None

        full = wait_for(lambda: self.servers.heard_level() > 1000 and self.servers.heard_level(), 10,
                        "the song on the output")
        steps = (  # key; then whether the stream is muted, and its volume
            ("m", True, 100),
            ("m", False, 100),  # back at the volume it had
            ("XF86AudioMute", True, 100),
            ("Down", False, 95),  # a volume key ends the mute
            ("m", True, 95),
            ("Up", False, 100),
        )
        for key, muted, volume in steps:
            with self.subTest(key=key, muted=muted, volume=volume):
                window.key(key)
                wait_for(lambda: stream() == (muted, volume), 5,
                         "the stream %s at %d %% (it is %s)" % ("muted" if muted else "heard", volume, stream()))
                if muted:
                    wait_for(lambda: self.servers.heard_level() < 30, 5, "silence on the output")
                    continue
                wait_for(lambda: self.servers.heard_level() > 1000, 5, "the song on the output again")
                # The server's volume is cubic: 95 % plays at 0.95^3 of the full level.
                expected = (volume / 100) ** 3
                level = self.servers.heard_level() / full
                self.assertLess(abs(level - expected), 0.08, "heard at %.3f of the full level" % level)
        self.assertIsNone(window.process.poll(), window.stderr())

    def test_in_full_screen_the_pointer_hides_once_still_and_comes_back_when_moved(self):
        window = self.play(self.song)  # frames the window's size, to tell full screen by
        window.wait_frames(5)
        shown = self.servers.pointer_pixels
        # In a window it stays, however long it is still.
        self.servers.run("xdotool", "mousemove", "--window", window.id, "10", "10")
        wait_for(lambda: shown() > 0, 5, "the pointer over the window")
        time.sleep(3)
        self.assertGreater(shown(), 0, "the pointer hidden in a window")
        window.key("f")
        wait_for(lambda: window.frames()[-1][3:5] == (800, 600), 10, "full screen")
        for x, y in ((400, 300), (420, 330)):
            with self.subTest(moved_to=(x, y)):
                moved = time.monotonic()
                self.servers.run("xdotool", "mousemove", str(x), str(y))
                wait_for(lambda: shown() > 0, 5, "the pointer shown once moved")
                hidden = wait_for(lambda: shown() == 0 and time.monotonic(), 10, "the pointer hidden once still")
                # The window saw the move after `moved`: it hides the pointer no sooner than 2 s after.
                self.assertGreater(hidden - moved, 1.9, "hidden %.2f s after the move" % (hidden - moved))
        self.assertIsNone(window.process.poll(), window.stderr())

    def test_sizes_from_one_pixel_to_4k_and_fullscreen(self):
        window = self.play(self.song, "--background", "clear")
        window.wait_frames(5)
        window.key("space")
        first = self.settle(window)[-1][2]
        window.move(0, 0)  # all of it on the screen, to be grabbed
        for width, height in ((1, 1), (3840, 2160), (2, 2), (1000, 3), (3, 700), (640, 360)):
            window.resize(width, height)
            wait_for(lambda: window.frames()[-1][3:5] == (width, height), 10, "a %dx%d frame" % (width, height))
            self.assertIsNone(window.process.poll())
            if width <= 800 and height <= 600:  # what lies past the screen's edge cannot be grabbed
                self.assertShowsOffline(window, self.song, self.rate, first, width, height)
        window.key("f")
        wait_for(lambda: window.frames()[-1][3:5] == (800, 600), 10, "a frame the size of the screen")
        # Back to a window (where it lands without a window manager is the X server's affair).
        window.key("F11", "space")
        window.wait_frames(len(window.frames()) + 10)
        self.assertIsNone(window.process.poll())

    def test_q_ctrl_c_and_closing_the_window_end_with_0(self):
        for command, how in (("play", "q"), ("play", "Escape"), ("play", "close"), ("play", "SIGINT"),
                             ("listen", "q"), ("listen", "SIGINT")):
            with self.subTest(command=command, how=how):
                window = self.start(command, *([self.song] if command == "play" else []), "--size", "64x48",
                                    "--stats")
                window.wait_frames(5)
                if how == "close":
                    window.close()
                elif how == "SIGINT":
                    window.process.send_signal(signal.SIGINT)
                else:
                    window.key(how)
                self.assertEqual(window.wait(5), 0, window.stderr())
                self.assertEqual(window.stderr(), "")
                self.assertRegex(window.stdout(), r"shown \d+ frames in [\d.]+ s at 60 fps, \d+ late")

    def test_other_ending_signals_end_with_1_and_their_line(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=sig.name):
                window = self.play(self.song, "--size", "64x48")
                window.wait_frames(5)
                window.process.send_signal(sig)
                self.assertEqual(window.wait(5), 1, window.stderr())
                self.assertOneLine(window.stderr(), "interrupted by " + sig.name)

    def test_a_double_click_goes_full_screen_and_escape_leaves_it_before_it_quits(self):
        window = self.play(self.song)
        window.wait_frames(5)
        self.assertNotEqual(window.frames()[-1][3:5], (800, 600), "a window smaller than the screen")
        self.servers.run("xdotool", "mousemove", "--window", window.id, "100", "100")
        self.servers.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
        wait_for(lambda: window.frames()[-1][3:5] == (800, 600), 10, "full screen from a double click")
        # Where the window lands after full screen is the X server's affair without a window
        # manager: that Esc left full screen shows in the next Esc quitting, and this one not.
        window.key("Escape")
        count = len(window.frames())
        window.wait_frames(count + 30)
        self.assertIsNone(window.process.poll(), "Esc in full screen does not quit")
        window.key("Escape")
        self.assertEqual(window.wait(5), 0, window.stderr())

    def test_n_on_the_last_file_stays_and_with_loop_goes_round(self):
        folder = self.two_files("two")
        for loop, after in ((False, 1), (True, 0)):
            with self.subTest(loop=loop):
                window = self.play(folder, "--size", "64x48", *(["--loop"] if loop else []))
                window.wait_frames(5)
                window.key("n")
                wait_for(lambda: window.frames()[-1][1] == 1, 10, "frames of the last file")
                count = len(window.frames())
                window.key("n")
                window.wait_frames(count + 40)
                self.assertIsNone(window.process.poll(), window.stderr())
                self.assertEqual(window.frames()[-1][1], after, "the file after n on the last")
                if not loop:
                    self.assertGreater(window.frames()[-1][2], window.frames()[count - 1][2],
                                       "the last file went on playing where it was")

    def test_a_large_folder_of_tiny_and_damaged_files_skipped_through_fast(self):
        # Each file ends as it starts, so the player moves on by itself while
        # the keys move it too: every start and stop of the sound meets the next.
        folder = os.path.join(self.work, "tiny")
        os.makedirs(folder, exist_ok=True)
        one_sample = None
        for i in range(2000):
            path = os.path.join(folder, "%04d.wav" % i)
            if one_sample is None:
                write_wav(path, self.rate, 1.5 / self.rate, lambda i: (0.5, -0.5))
                with open(path, "rb") as f:
                    one_sample = f.read()
            with open(path, "wb") as f:
                f.write(one_sample[:44 - i % 3 * 20] if i % 100 == 7 else one_sample)  # now and then cut short
        for attempt in range(3):
            with self.subTest(attempt=attempt):
                window = self.play(folder, "--size", "64x48")
                self.servers.run("xdotool", "windowfocus", "--sync", window.id)
                self.servers.run("xdotool", "key", "--delay", "5", *["n"] * 30)
                self.assertIsNone(window.process.poll(), window.stderr())
                self.servers.run("xdotool", "key", "q")
                self.assertEqual(window.wait(30), 0, window.stderr())

    def test_loop_plays_the_list_again(self):
        short = os.path.join(self.work, "short-loop.wav")
        write_wav(short, 22050, 0.6, music(22050))
        window = self.play(short, short, "--size", "64x48", "--loop")
        wait_for(lambda: [f[1] for f in window.frames()].count(0) and
                 any(a[1] == 1 and b[1] == 0 for a, b in zip(window.frames(), window.frames()[1:])),
                 20, "the first file again after the last")
        self.assertIsNone(window.process.poll())

    def test_shuffle_plays_every_file_once(self):
        folder = os.path.join(self.work, "shuffled")
        os.makedirs(folder, exist_ok=True)
        rates = (8000, 11025, 16000, 22050, 32000)
        for i, rate in enumerate(rates):
            write_wav(os.path.join(folder, "%02d.wav" % i), rate, 0.3, music(rate))
        names = sorted("%02d.wav" % i for i in range(len(rates)))
        orders = []
        for _ in range(3):
            window = Window(self.servers, "play", folder, "--shuffle", "--size", "32x24", "-q")
            self.windows.append(window)
            self.assertEqual(window.wait(60), 0, window.stderr())
            with open(window.log_path) as f:  # the frame log names the list it counts
                order = [os.path.basename(line.split(" ", 3)[3].strip()) for line in f
                         if line.startswith("# file ")]
            self.assertEqual(sorted(order), names, "every file once")
            self.assertEqual(sorted({f[1] for f in window.frames()}), list(range(len(rates))),
                             "every file played")
            orders.append(order)
        self.assertTrue(any(order != names for order in orders), "shuffled: %s" % orders)

    def test_the_media_keys_play_pause_and_change_files(self):
        folder = self.two_files("media-keys")
        window = self.play(folder, "--size", "64x48")
        window.wait_frames(5)
        window.key("XF86AudioNext")
        wait_for(lambda: window.frames()[-1][1] == 1, 10, "the next file from the media key")
        window.key("XF86AudioPrev")
        wait_for(lambda: window.frames()[-1][1] == 0, 10, "the previous file from the media key")
        window.key("XF86AudioPlay")
        frames = self.settle(window)
        time.sleep(0.5)
        self.assertEqual(window.frames(), frames, "paused by the media key")
        window.key("XF86AudioPlay")
        window.wait_frames(len(frames) + 10)
        window.key("XF86AudioLowerVolume", "XF86AudioLowerVolume")

        def volume():
            found = re.findall(r"Volume: front-left: \d+ /\s+(\d+)%", self.servers.pactl("list", "sink-inputs"))
            return found and int(found[0]) == 90
        wait_for(volume, 5, "the volume at 90 % from the media keys")

    def test_files_and_folders_dropped_on_the_window_play_instead(self):
        folder = os.path.join(self.work, "dropped")
        os.makedirs(folder, exist_ok=True)
        for name in ("x.wav", "y.wav"):
            shutil.copy(self.song, os.path.join(folder, name))
        notes = os.path.join(self.work, "dropped-notes.txt")
        with open(notes, "w") as f:
            f.write("not a sound\n")
        window = self.play(self.song, "--size", "64x48")
        window.wait_frames(5)
        window.drop(folder)
        wait_for(lambda: window.name() == "Vortiga: x.wav", 10, "the dropped folder's first file")
        window.key("n")
        wait_for(lambda: window.name() == "Vortiga: y.wav", 10, "its second file after n")
        window.drop(notes)  # not sound: told in one line, and the sound goes on
        wait_for(lambda: "dropped-notes.txt" in window.stderr(), 10, "the line about the text file")
        self.assertOneLine(window.stderr(), "dropped-notes.txt")
        count = len(window.frames())
        window.wait_frames(count + 20)
        self.assertEqual(window.name(), "Vortiga: y.wav")
        window.drop(os.path.join(folder, "y.wav"), os.path.join(folder, "x.wav"))  # files: in the order dropped
        wait_for(lambda: window.name() == "Vortiga: y.wav" and window.frames()[-1][2] < self.rate, 10,
                 "the first file dropped, from its start")
        window.key("n")
        wait_for(lambda: window.name() == "Vortiga: x.wav", 10, "the second file dropped")
        window.key("q")
        self.assertEqual(window.wait(), 0, window.stderr())

    def test_the_play_list_ends_with_its_last_file(self):
        short = os.path.join(self.work, "short.wav")
        write_wav(short, 22050, 0.8, music(22050))
        window = self.play(short, short, "--size", "64x48")
        self.assertEqual(window.wait(20), 0, window.stderr())
        frames = window.frames()
        self.assertEqual(sorted({f[1] for f in frames}), [0, 1])
        # Frames past the end are not drawn, as in render.
        self.assertLess(max(f[2] for f in frames), int(22050 * 0.8))


if __name__ == "__main__":
    unittest.main()
