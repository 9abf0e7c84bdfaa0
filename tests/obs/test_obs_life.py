# SPDX-License-Identifier: GPL-2.0-or-later
"""The Vortiga source's life in real libobs: it loads, lists its properties
with their defaults, finds its audio source when that appears after it,
draws once per video frame though two scenes show it, draws silence while
the audio source is muted, follows a rename, survives the audio source
being removed and a size change, and a module file that does not load gives
a line in OBS's log and a black frame. One run of the harness goes through
the phases in turn; each test reads its own phase."""
import os
import shutil
import tempfile
import unittest

import obs_fixtures as fx

CANVAS = (160, 120)


def silent(frame):
    return not any(frame["snapshot"][4:1028])


class ObsLife(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = fx.Xvfb()
        cls.dir = tempfile.mkdtemp(prefix="vortiga-obs-life-")
        cls.wav = fx.write_wav(os.path.join(cls.dir, "music.wav"), seconds=12)
        cls.work = os.path.join(cls.dir, "life")
        try:
            fx.run("life", cls.work, cls.xvfb, "wav=" + cls.wav, "canvas=%dx%d" % CANVAS, "sync_ms=100")
        except BaseException:
            cls.tearDownClass()
            raise
        cls.facts = fx.read_text(os.path.join(cls.work, "facts.txt")).splitlines()
        cls.log = fx.read_text(os.path.join(cls.work, "obs.log"))
        cls.frames = fx.frame_log(cls.work)
        cls.marks = fx.phases(cls.work)
        cls.video = fx.video_frames(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()
        shutil.rmtree(cls.dir, ignore_errors=True)

    def frames_in(self, phase):
        found = [f for f in self.frames if fx.in_phase(self.marks, phase, f["video_ns"])]
        self.assertGreater(len(found), 20, "too few frames drawn in phase " + phase)
        return found

    def video_in(self, phase):
        found = [v for v in self.video if fx.in_phase(self.marks, phase, v[0])]
        self.assertGreater(len(found), 20, "too few frames output in phase " + phase)
        return found

    def property_lists(self):
        """Each listing of the properties: {name: [(value, label)]} for lists, {name: None} for the rest."""
        listings, current = [], None
        for line in self.facts:
            if line.startswith("property "):
                name = line.split()[1]
                if current is None or name == "audio_source":
                    current = {}
                    listings.append(current)
                current[name] = None
            elif line.startswith("item "):
                name, rest = line[5:].split(" ", 1)
                value, label = rest[1:].split("] ", 1)
                current[name] = (current[name] or []) + [(value, label)]
            else:
                current = None
        return listings

    def fact(self, prefix):
        lines = [line[len(prefix):].strip() for line in self.facts if line.startswith(prefix)]
        self.assertEqual(len(lines), 1, prefix)
        return lines[0]

    def test_loads_and_lists_its_properties_and_defaults(self):
        self.assertIn("[vortiga] version", self.log)
        listings = self.property_lists()
        self.assertEqual(len(listings), 3)
        before, playing, removed = listings
        self.assertEqual(list(playing), ["audio_source", "width", "height", "background", "transparent", "offset_ms",
                                         "module"])
        self.assertEqual([v for v, _ in playing["background"]], ["clear", "fade", "keep"])
        # The chosen source, not there yet or gone, stays in the list as chosen.
        for listing, label in [(before, "music (not found)"), (playing, "music"),
                               (removed, "music, renamed (not found)")]:
            with self.subTest(label=label):
                self.assertEqual(listing["audio_source"][0][0], "")
                self.assertIn((label.split(" (")[0] if "(" in label else label, label), listing["audio_source"])
        self.assertEqual(self.fact("default size"), "%dx%d" % CANVAS)
        self.assertEqual(self.fact("size"), "%dx%d" % CANVAS)
        self.assertEqual(self.fact("default background"), "fade")
        module = self.fact("default module")
        self.assertEqual(os.path.realpath(module), os.path.realpath(os.path.join(fx.NATIVE, "Vortiga.so")))

    def test_draws_once_a_video_frame_in_two_scenes(self):
        shown = self.frames_in("two-scenes")
        stamps = [f["video_ns"] for f in self.frames]
        self.assertEqual(len(stamps), len(set(stamps)), "a video frame drawn twice")
        self.assertFalse(any(silent(f) for f in shown))
        # Both channels show the same frame: the output is the frame, over itself.
        drawn = {f["video_ns"] for f in shown}
        self.assertTrue(any(v[0] in drawn and any(w & 0xFFFFFF for w in fx.words_of(v[3]))
                            for v in self.video_in("two-scenes")))

    def test_muted_source_draws_silence(self):
        self.assertTrue(all(silent(f) for f in self.frames_in("muted")))
        self.assertFalse(any(silent(f) for f in self.frames_in("unmuted")))

    def test_follows_a_rename(self):
        self.assertEqual(self.fact("after rename"), "music, renamed")
        self.assertFalse(any(silent(f) for f in self.frames_in("renamed")))
        self.assertIn("the audio source 'music' is now 'music, renamed'", self.log)

    def test_survives_the_audio_source_removed(self):
        gone = self.frames_in("removed")
        self.assertTrue(all(f["first"] == -1 and silent(f) for f in gone))
        self.assertIn("the audio source 'music, renamed' is gone; drawing silence", self.log)

    def test_size_change(self):
        self.assertEqual(self.fact("resized"), "96x64")
        self.assertTrue(all((f["width"], f["height"]) == (96, 64) for f in self.frames_in("resized")))
        for stamp, width, _, pixels in self.video_in("resized"):
            words = fx.words_of(pixels)
            outside = [w for i, w in enumerate(words) if i % width >= 96 or i // width >= 64]
            self.assertFalse(any(outside), "the canvas shows something outside the source at %d" % stamp)

    def test_bad_module_is_logged_and_the_frame_is_black(self):
        lines = [line for line in self.log.splitlines() if "no-such-module.so" in line]
        self.assertTrue(lines, "no line in OBS's log names the module file")
        self.assertTrue(lines[0].startswith("100 "), "not logged as an error: " + lines[0])  # LOG_ERROR
        self.assertIn("the frame stays black", lines[0])
        for stamp, _, _, pixels in self.video_in("bad-module"):
            self.assertFalse(any(w & 0xFFFFFF for w in fx.words_of(pixels)), "a lit pixel at %d" % stamp)
        # Put back, it draws again.
        self.assertTrue(any(any(w & 0xFFFFFF for w in fx.words_of(v[3])) for v in self.video_in("module-back")))


if __name__ == "__main__":
    unittest.main()
