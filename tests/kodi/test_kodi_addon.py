# SPDX-License-Identifier: GPL-2.0-or-later
"""The add-on in real Kodi: a WAV played from Kodi's command line shows the
add-on's picture in Kodi's visualization window, every frame it draws is
`vortiga render`'s frame for the same sample, byte for byte, and a module
that does not load is a line in Kodi's log while Kodi plays on."""
import os
import shutil
import subprocess
import tempfile
import time
import unittest

import kodi_harness as kh

RATE = 44100
# Estuary's bar (the time and "Paused") over the top of the visualization at 1280x720.
PAUSE_BAR_ROWS = 64


class KodiAddonTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.servers = kh.Servers("1280x720")
        try:
            cls.template = kh.KodiHome(cls.servers)
            cls.template.enable()
            cls.wav = os.path.join(cls.servers.dir, "music.wav")
            kh.write_wav(cls.wav, RATE, 16, kh.noisy_music(RATE))
            cls.samples = kh.wav_samples(cls.wav)
        except BaseException:
            cls.servers.stop()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.template.remove()
        cls.servers.stop()

    def setUp(self):
        self.home = kh.KodiHome(self.servers, template=self.template.kodi)
        self.work = tempfile.mkdtemp(prefix="vortiga-kodi-work-")
        self.kodi = None

    def tearDown(self):
        if self.kodi:
            self.kodi.stop()
        if any(error for _, error in (self._outcome.result.errors + self._outcome.result.failures)
               if _ is self):
            print("\n--- Kodi's log ---\n" + self.home.log()[-4000:])
        self.home.remove()
        shutil.rmtree(self.work, ignore_errors=True)

    def play(self, **settings):
        self.home.settings(**settings)
        self.kodi = kh.Kodi(self.home, self.wav)
        self.kodi.show_visualization()
        # The window's own visualization starts as it opens (the home
        # screen's, behind its menus, started with the sound).
        time.sleep(1)

    def dump(self):
        return kh.Dump(self.home.dump)

    def wait_frames(self, count, timeout=30):
        def enough():
            if not self.kodi.alive():
                raise AssertionError("Kodi ended: " + self.home.log()[-3000:])
            return len(self.dump().frames) >= count
        kh.wait_for(enough, timeout, "%d frames in the dump" % count, interval=0.1)

    def offset_of(self, audio):
        """Where in the WAV the add-on's sample 0 lies, from its first buffer's first values."""
        index, _, values = audio[0]
        wanted = [round(v * 32768) for v in values]
        for start in range(0, len(self.samples) // 2):
            if list(self.samples[2 * start:2 * start + len(wanted)]) == wanted:
                return start - index
        self.fail("the add-on's first samples %r are nowhere in the WAV" % wanted)

    def test_the_screen_shows_the_addons_frame(self):
        self.play(background="clear")
        self.wait_frames(1)
        # Kodi draws on without waiting for the display, so a picture taken
        # while it plays may hold parts of two frames. Paused, no sound comes,
        # the add-on's picture stands at the last frame it drew, and Kodi puts
        # its pause bar over the top of it.
        time.sleep(2)
        self.assertEqual(self.kodi.rpc("Player.PlayPause", {"playerid": 0}).get("result", {}).get("speed"), 0)

        def standing():
            before = len(self.dump().frames)
            time.sleep(1)
            return len(self.dump().frames) == before
        kh.wait_for(standing, 20, "the picture to stand still", interval=0)
        shot = self.kodi.screenshot()
        session = self.dump().last
        _, first, width, height, _ = session.frames[-1]
        self.assertEqual((width, height), (1280, 720), "the frame follows the visualization's area")
        offset = self.offset_of(session.audio)
        expected = kh.rows_of(kh.render_frame(self.work, self.wav, RATE, first + offset, width, height), width, height)
        below = PAUSE_BAR_ROWS
        self.assertGreater(kh.live_harness.lit(expected[below:]), 2000, "the frame at %d is nearly black" % first)
        self.assertIsNone(kh.live_harness.differences(shot[below:], expected[below:]),
                          "below Kodi's pause bar, the screen is not the add-on's last frame")
        if os.environ.get("VORTIGA_KODI_KEEP"):
            write_ppm(os.path.join(os.environ["VORTIGA_KODI_KEEP"], "screen.ppm"), shot)

    def test_every_frame_is_the_renders_for_its_sample(self):
        self.play(background="clear", width=320, height=180)
        self.wait_frames(150)
        self.kodi.stop()
        dump = self.dump()
        self.assertEqual((dump.last.rate, dump.last.channels), (RATE, 2))
        self.assertEqual(dump.errors, [])

        # Kodi hands over the file's samples unchanged, one buffer after another.
        offset = self.offset_of(dump.audio)
        expected_index = dump.audio[0][0]
        for index, count, values in dump.audio:
            self.assertEqual(index, expected_index, "a buffer does not follow the one before")
            expected_index = index + count
            at = 2 * (offset + index)
            if at + len(values) <= len(self.samples):
                self.assertEqual([round(v * 32768) for v in values], list(self.samples[at:at + len(values)]),
                                 "buffer at %d holds other samples than the WAV's" % index)
                self.assertEqual([v * 32768 for v in values], [round(v * 32768) for v in values],
                                 "buffer at %d is not the 16-bit samples as they are" % index)

        firsts = [first for _, first, _, _, _ in dump.frames]
        self.assertEqual(firsts, sorted(set(firsts)), "frames step back or repeat")
        # The picture moves on at (nearly) every frame Kodi draws, not standing
        # still for the end of each of Kodi's buffers and then leaping.
        renders = dump.last.work[-1][1] - dump.last.work[0][1] + 1
        self.assertGreater(len(dump.frames), 0.9 * renders,
                           "%d frames for %d of Kodi's Render calls" % (len(dump.frames), renders))
        self.assertEqual({(w, h) for _, _, w, h, _ in dump.frames}, {(320, 180)})
        # Frames whose window reaches before the add-on's first sample saw
        # silence there, where the render sees the file: those are left out
        # when Kodi started the add-on part-way into the file.
        comparable = [f for f in dump.frames if offset == 0 or f[1] >= 4096]
        picks = comparable[::max(1, len(comparable) // 16)]
        self.assertGreater(len(picks), 10)
        for frame, first, width, height, crc in picks:
            data = kh.render_frame(self.work, self.wav, RATE, first + offset, width, height)
            self.assertEqual("%08x" % kh.digest(data), "%08x" % crc,
                             "frame %d (sample %d) differs from the render's" % (frame, first))

    def test_faded_frames_are_the_renders_one_over_another(self):
        # The default background: each frame is drawn over the last one faded,
        # so the whole run from the visualization's start is replayed, from the
        # add-on's own first sample on (silence before it, as the add-on had).
        width, height, count = 160, 90, 30
        self.play(width=width, height=height)
        self.wait_frames(count)
        dump = self.dump()
        session = dump.last
        self.assertEqual([f[0] for f in session.frames[:count]], list(range(count)))
        offset = self.offset_of(session.audio)
        cut = os.path.join(self.work, "from-the-add-ons-start.wav")
        kh.write_wav_samples(cut, RATE, self.samples[2 * offset:])
        factor = kh.fade_factor(60)
        self.assertEqual(factor, 203)
        buffer = bytes(4 * width * height)
        for frame, first, w, h, crc in session.frames[:count]:
            self.assertEqual((w, h), (width, height))
            buffer = kh.draw_over(self.work, kh.render_snapshot(self.work, cut, RATE, first), width, height,
                                  kh.faded(buffer, factor))
            self.assertEqual("%08x" % kh.digest(buffer), "%08x" % crc,
                             "faded frame %d (sample %d) differs from the replay's" % (frame, first))

    def test_a_module_that_does_not_load_is_a_line_in_kodis_log(self):
        missing = os.path.join(self.work, "no-such", "Vortiga.so")
        self.play(module=missing)
        line = "Vortiga: cannot load module '%s'" % missing
        kh.wait_for(lambda: line in self.home.log(), 30, "the line in Kodi's log", interval=0.2)
        time.sleep(2)
        self.assertTrue(self.kodi.alive(), "Kodi ended")
        self.assertEqual(self.kodi.rpc("JSONRPC.Ping").get("result"), "pong")
        players = self.kodi.rpc("Player.GetActivePlayers").get("result")
        self.assertTrue(players, "Kodi stopped playing")
        dump = self.dump()
        self.assertEqual(dump.frames, [])
        self.assertTrue(any(missing in error for error in dump.errors), dump.errors)


def write_ppm(path, rows):
    with open(path, "wb") as f:
        f.write(b"P6 %d %d 255\n" % (len(rows[0]), len(rows)))
        f.write(bytes(c for row in rows for w in row for c in ((w >> 16) & 255, (w >> 8) & 255, w & 255)))


class InstallTest(unittest.TestCase):
    """scripts/install-kodi: the user's folder, and Kodi's system layout under PREFIX and DESTDIR."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="vortiga-kodi-install-")

    def tearDown(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def run_script(self, action, **env):
        return subprocess.run([os.path.join(kh.SOURCE, "scripts", "install-kodi"), action, kh.NATIVE],
                              env=dict(os.environ, **env), capture_output=True, text=True, check=True)

    def test_layouts(self):
        multiarch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
        addon = kh.ADDON_ID
        with open(os.path.join(kh.NATIVE, "kodi", addon, "addon.xml")) as f:
            library = f.read().split('library_linux="')[1].split('"')[0]
        cases = [
            ("the user's folder", dict(HOME=self.root, PREFIX=""),
             os.path.join(self.root, ".kodi", "addons", addon), os.path.join(self.root, ".kodi", "addons", addon)),
            ("PREFIX with DESTDIR", dict(PREFIX="/usr", DESTDIR=os.path.join(self.root, "stage")),
             os.path.join(self.root, "stage", "usr", "lib", multiarch, "kodi", "addons", addon),
             os.path.join(self.root, "stage", "usr", "share", "kodi", "addons", addon)),
        ]
        for what, env, libs, data in cases:
            with self.subTest(what):
                self.run_script("install", **env)
                for path in (os.path.join(libs, library), os.path.join(libs, "Vortiga.so")):
                    self.assertTrue(os.path.isfile(path) and not os.path.islink(path), path)
                    self.assertTrue(os.access(path, os.X_OK), path)
                for name in ("addon.xml", "resources/settings.xml", "resources/shaders/GL/frag.glsl",
                             "resources/shaders/GLES/frag.glsl",
                             "resources/language/resource.language.en_gb/strings.po"):
                    self.assertTrue(os.path.isfile(os.path.join(data, name)), name)
                self.run_script("uninstall", **env)
                self.assertFalse(os.path.exists(libs))
                self.assertFalse(os.path.exists(data))

    def test_an_unbuilt_tree_is_refused(self):
        result = subprocess.run([os.path.join(kh.SOURCE, "scripts", "install-kodi"), "install", self.root],
                                env=dict(os.environ, HOME=self.root, PREFIX=""), capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("run make build", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.root, ".kodi")))


if __name__ == "__main__":
    unittest.main()
