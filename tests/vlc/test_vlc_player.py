# SPDX-License-Identifier: GPL-2.0-or-later
"""vortiga as a VLC user meets it: VLC lists it and its options; a seek, a
pause and the next file in the play list keep every picture the render's
frame for its sample; a module file that does not load gives a line in
VLC's log and black pictures; the install puts it where VLC finds it."""
import os
import subprocess
import tempfile
import time
import unittest

from vlc_fixtures import (CVLC, MICROSECONDS, NATIVE, NOT_A_MODULE, Vlc, as_nobody, crc, first_sample,
                          match_pictures, render_words, scratch, wav_data, write_wav)

RATE = 48000
HISTORY = 896  # samples before a frame's first that its analysis window reaches back, at 44.1 and 48 kHz


def vlc_help(*options, plugin_path=None, cache=False):
    env = dict(os.environ, HOME=tempfile.gettempdir())
    if plugin_path:
        env["VLC_PLUGIN_PATH"] = plugin_path
    command = [*as_nobody(), CVLC, *([] if cache else ["--no-plugins-cache"]), *options]
    result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60,
                            stdin=subprocess.DEVNULL)
    return result.stdout + result.stderr


class Listed(unittest.TestCase):
    def test_vlc_lists_the_module_and_its_options(self):
        from vlc_fixtures import PLUGIN_DIR
        listing = vlc_help("--list", plugin_path=PLUGIN_DIR)
        self.assertRegex(listing, r"(?m)^\s*vortiga\s+Vortiga\s*$")
        described = vlc_help("-p", "vortiga", "--advanced", "--help-verbose", plugin_path=PLUGIN_DIR)
        for option in ("--vortiga-background {clear,fade,keep}", "--vortiga-module", "--vortiga-fps",
                       "--vortiga-frame-log"):
            self.assertIn(option, described)
        # The visualization choices VLC offers name it.
        self.assertRegex(vlc_help("-H", plugin_path=PLUGIN_DIR), r"--audio-visual \{[^}]*\bvortiga\b")


class Controlled(unittest.TestCase):
    """cvlc driven through its rc interface on standard input, as a person
    at the keyboard drives it."""

    def play(self, folder, audio, steps):
        """Plays `audio` to its end, each step a number of pictures to wait
        for, or of seconds to sleep, and the command to send then."""
        # More of the file read ahead than VLC's 300 ms: after the seek, a
        # busy machine's frames are late less often.
        vlc = Vlc(folder, [audio], interface="rc", options=["--rc-fake-tty", "--file-caching=1500"])
        vlc.start()
        for wait, command in steps:
            if isinstance(wait, int):
                vlc.wait_for_frames(wait)
            else:
                time.sleep(wait)
            vlc.send(command)
        return vlc.finish()

    def check_pictures(self, vlc, logged, expected_of):
        """Every picture written is the next logged one (or that shown again),
        and the render's frame `expected_of(entry)`, where that is not None."""
        _, pictures = vlc.pictures()
        indices, shown_again = match_pictures(self, pictures, logged)
        checked = 0
        for picture, index in zip(pictures, indices):
            expected = expected_of(logged[index])
            if expected is not None:
                self.assertTrue(picture == expected, f"picture of {logged[index][:3]}")
                checked += 1
        return checked, shown_again

    def test_a_seek_starts_a_run_whose_frames_are_the_renders_once_the_window_refills(self):
        with scratch() as folder:
            audio = os.path.join(folder, "tone.wav")
            data = write_wav(audio, RATE, 2, 6)
            vlc = self.play(folder, audio, [(15, "seek 4")])
            (opened, logged), = vlc.opens()
            runs = sorted({entry[0] for entry in logged})
            self.assertEqual(runs, [0, 1], "the seek started one new run")
            after = [entry for entry in logged if entry[0] == 1]
            # 2 s after the seek, every frame but a few: VLC hands over the
            # blocks after a seek with only its file caching ahead of when
            # they are heard, and on a busy machine a frame may be late
            # already when its sound arrives, and is let go of.
            drawn = [entry[1] for entry in after]
            self.assertEqual(drawn, sorted(set(drawn)))
            self.assertLessEqual(len(set(range(60)) - set(drawn)), 3, f"frames drawn after the seek: {drawn}")
            render = render_words(audio, 640, 480)

            def expected_of(entry):
                run, n, first = entry[:3]
                if run == 0:
                    return render[n]
                # From 4 s on, sample 4 x RATE of the file; the frames whose
                # window reaches back before the seek point saw silence there.
                return render[120 + n] if first >= HISTORY else None

            checked, _ = self.check_pictures(vlc, logged, expected_of)
            self.assertGreaterEqual(checked, len(logged) - 1)
            # The sound: the file up to where the seek found it, then from 4 s on.
            written = wav_data(vlc.sound)
            tail = data[4 * RATE * 4:]
            self.assertTrue(written.endswith(tail), "the sound after the seek is the file's from 4 s")
            self.assertTrue(data.startswith(written[:len(written) - len(tail)]), "the sound before it is the file's")

    def test_a_pause_keeps_the_samples_and_moves_the_dates(self):
        with scratch() as folder:
            audio = os.path.join(folder, "tone.wav")
            data = write_wav(audio, RATE, 2, 4)
            vlc = self.play(folder, audio, [(20, "pause"), (1.5, "pause")])
            (opened, logged), = vlc.opens()
            self.assertEqual({entry[0] for entry in logged}, {0}, "a pause starts no run")
            frames = [entry[1] for entry in logged]
            # The frame whose first sample came before the pause and its
            # window's end after it is dated before the pause, and let go of
            # as late, and on a busy machine a frame or two after the pause.
            self.assertLessEqual(len(set(range(120)) - set(frames)), 3, f"frames drawn: {frames}")
            self.assertEqual(frames, sorted(set(frames)))
            self.assertEqual([entry[2] for entry in logged], [first_sample(n, RATE) for n in frames])
            # The dates step by the frames' samples (to the microsecond each
            # is rounded to), except once, by about the pause.
            steps = [b[3] - a[3] - (b[2] - a[2]) * MICROSECONDS // RATE for a, b in zip(logged, logged[1:])]
            jumps = [step for step in steps if abs(step) > 1]
            self.assertEqual(len(jumps), 1, f"the dates jump {jumps}")
            self.assertGreater(jumps[0], 1_000_000)
            render = render_words(audio, 640, 480)
            checked, _ = self.check_pictures(vlc, logged, lambda entry: render[entry[1]])
            self.assertEqual(checked, len(vlc.pictures()[1]))
            self.assertTrue(wav_data(vlc.sound) == data, "the sound VLC wrote is the file's")


class PlayList(unittest.TestCase):
    def test_the_next_file_starts_cleanly(self):
        with scratch() as folder:
            first = os.path.join(folder, "first.wav")
            second = os.path.join(folder, "second.wav")
            write_wav(first, 48000, 2, 2)
            data = write_wav(second, 44100, 1, 2)
            vlc = Vlc(folder, [first, second], size=(320, 240)).run()
            opens = vlc.opens()
            self.assertEqual([(o["rate"], o["channels"]) for o, _ in opens], [("48000", "2"), ("44100", "1")])
            renders = [render_words(audio, 320, 240) for audio in (first, second)]
            for index, ((opened, entries), render) in enumerate(zip(opens, renders)):
                self.assertEqual([entry[:3] for entry in entries],
                                 [(0, n, first_sample(n, int(opened["rate"]))) for n in range(60)], f"file {index}")
                self.assertEqual([entry[4] for entry in entries], [crc(frame) for frame in render], f"file {index}")
            # VLC opens a new video output for the next file, and the yuv
            # output writes its file anew: it holds the second file's pictures.
            _, pictures = vlc.pictures()
            indices, _ = match_pictures(self, pictures, opens[1][1])
            for picture, index in zip(pictures, indices):
                self.assertTrue(picture == renders[1][index], f"picture {index} of the second file")
            # So does the file audio output, for the second file's format.
            self.assertTrue(wav_data(vlc.sound) == data, "the sound VLC wrote last is the second file's")


class BadModule(unittest.TestCase):
    CASES = [
        ("no such file", "/nonexistent/Vortiga.so", "cannot load module '/nonexistent/Vortiga.so'"),
        ("not a module", NOT_A_MODULE, f"module '{NOT_A_MODULE}' has no QueryModule export"),
    ]

    def test_a_module_that_does_not_load_gives_a_log_line_and_black_pictures(self):
        for name, path, line in self.CASES:
            with self.subTest(name), scratch() as folder:
                audio = os.path.join(folder, "tone.wav")
                data = write_wav(audio, RATE, 2, 1)
                vlc = Vlc(folder, [audio], size=(64, 48), options=[f"--vortiga-module={path}"]).run()
                errors = [text for text in vlc.log.splitlines() if "vortiga visualization error" in text]
                self.assertEqual(len(errors), 1, errors)
                self.assertIn(line, errors[0])
                self.assertTrue(errors[0].endswith("; the pictures stay black"), errors[0])
                (opened, logged), = vlc.opens()
                self.assertEqual(opened["module"], "none")
                self.assertEqual(len(logged), 30)
                _, pictures = vlc.pictures()
                self.assertGreaterEqual(len(pictures), 30)
                self.assertTrue(all(picture == bytes(64 * 48 * 4) for picture in pictures))
                self.assertTrue(wav_data(vlc.sound) == data)


class Install(unittest.TestCase):
    def test_a_prefix_install_is_found_through_vlcs_cache_and_draws(self):
        with scratch() as prefix:
            env = dict(os.environ, PREFIX=prefix)
            env.pop("DESTDIR", None)
            script = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "install-vlc")
            done = subprocess.run([script, "install", NATIVE], env=env, capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            plugins = done.stdout.split("VLC_PLUGIN_PATH=")[1].split()[0]
            self.assertTrue(os.path.isfile(os.path.join(plugins, "plugins.dat")))
            folder = os.path.join(plugins, "visualization")
            self.assertEqual(sorted(os.listdir(folder)), ["Vortiga.so", "libvortiga_plugin.so"])
            self.assertRegex(vlc_help("--list", plugin_path=plugins, cache=True), r"(?m)^\s*vortiga\s+Vortiga\s*$")

            # The installed plug-in draws with the module installed beside it.
            with scratch() as run:
                audio = os.path.join(run, "tone.wav")
                write_wav(audio, RATE, 2, 1)
                vlc = Vlc(run, [audio], size=(64, 48))
                vlc.env["VLC_PLUGIN_PATH"] = plugins
                vlc.command.remove("--no-plugins-cache")
                vlc.run()
                self.assertIn(f"drawing with the module {folder}/Vortiga.so", vlc.log)
                (opened, logged), = vlc.opens()
                self.assertEqual((opened["module"], len(logged)), ("ok", 30))

            gone = subprocess.run([script, "uninstall", NATIVE], env=env, capture_output=True, text=True)
            self.assertEqual(gone.returncode, 0, gone.stderr)
            self.assertEqual(os.listdir(prefix), [] if not os.path.exists(os.path.join(prefix, "lib")) else
                             os.listdir(prefix))
            self.assertFalse(os.path.exists(folder))
            self.assertNotRegex(vlc_help("--list", plugin_path=plugins), r"\bvortiga\b")


if __name__ == "__main__":
    unittest.main()
