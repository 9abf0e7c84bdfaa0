# SPDX-License-Identifier: GPL-2.0-or-later
"""`vortiga render` as a user meets it: real videos that ffprobe reads, a still
that equals `vortiga frame` on the same snapshot and buffer, and clean failures."""
import json
import math
import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest
import wave

from tool_fixtures import TOOL, ScratchTest, fake_ffmpeg
NOT_A_MODULE = os.environ["VORTIGA_NOT_A_MODULE"]


def write_wav(path, rate, channels, seconds, sample_width=2):
    """A chord on the left, a beat on the right: enough for every layer to draw."""
    frames = int(rate * seconds)
    data = bytearray()
    for i in range(frames):
        t = i / rate
        left = 0.5 * math.sin(2 * math.pi * 110 * t) + 0.2 * math.sin(2 * math.pi * 660 * t)
        right = 0.7 * math.sin(2 * math.pi * 90 * t) * math.exp(-(t % 0.25) * 12)
        values = [left, right, 0.1, 0.1, 0.1, 0.1][:channels] if channels > 1 else [left]
        for v in values:
            data += struct.pack("<h", int(v * 32767))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(sample_width)
        w.setframerate(rate)
        w.writeframes(bytes(data))


def ffprobe(path):
    result = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format",
                             "-of", "json", path], capture_output=True, text=True, check=True)
    return json.loads(result.stdout)


def rgb_bytes(path):
    """Every frame of a video or picture as RGB bytes, decoded by ffmpeg."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          capture_output=True, check=True).stdout


def png_rgb(path):
    """The picture's pixels as 0x00RRGGBB words, decoded by ffmpeg."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True, check=True).stdout
    return [raw[i] << 16 | raw[i + 1] << 8 | raw[i + 2] for i in range(0, len(raw), 3)]


class RenderTest(ScratchTest):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()
        cls.song = os.path.join(cls.fixtures.name, "song.wav")  # 1.2 s, 22.05 kHz stereo
        write_wav(cls.song, 22050, 2, 1.2)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def render(self, *args, env=None):
        return subprocess.run([TOOL, "render", *args], capture_output=True, text=True, env=env)

    def assertRendered(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")  # no progress bar off a terminal
        self.assertTrue(result.stdout.startswith("rendered "), result.stdout)

    def assertFailsCleanly(self, result, status, *words):
        self.assertEqual(result.returncode, status, result.stderr)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertTrue(lines[0].startswith("vortiga: "), lines[0])
        for word in words:
            self.assertIn(word, lines[0])
        self.assertEqual(result.stdout, "")
        self.assertEqual(os.listdir(self.dir.name), [], "no output and no temporary may be left behind")


class Videos(RenderTest):
    def test_video_files_have_the_asked_size_rate_length_and_sound(self):
        cases = [  # output, extra options, video codec, audio codec, frames, seconds
            ("song.mp4", ["--size", "64x48", "--fps", "30"], "h264", "aac", 36, 1.2),
            ("part.mp4", ["--size", "80x40", "--fps", "25", "--start", "0.5", "--duration", "0.4"],
             "h264", "aac", 10, 0.4),
            ("song.mkv", ["--size", "64x48", "--fps", "20", "--background", "keep"], "h264", "flac", 24, 1.2),
            ("song.webm", ["--size", "64x48", "--fps", "10", "--background", "clear"], "vp9", "opus", 12, 1.2),
        ]
        for name, options, video_codec, audio_codec, frames, seconds in cases:
            with self.subTest(name=name, options=options):
                out = self.path(name)
                self.assertRendered(self.render(self.song, "-o", out, *options))
                self.assertEqual(os.listdir(self.dir.name), [name])
                probe = ffprobe(out)
                video = [s for s in probe["streams"] if s["codec_type"] == "video"]
                audio = [s for s in probe["streams"] if s["codec_type"] == "audio"]
                self.assertEqual(len(video), 1)
                self.assertEqual(len(audio), 1)
                size = options[options.index("--size") + 1]
                fps = options[options.index("--fps") + 1]
                self.assertEqual("%dx%d" % (video[0]["width"], video[0]["height"]), size)
                self.assertEqual(video[0]["r_frame_rate"], fps + "/1")
                self.assertEqual(int(video[0]["nb_read_frames"]), frames)
                self.assertEqual(video[0]["codec_name"], video_codec)
                self.assertEqual(audio[0]["codec_name"], audio_codec)
                # The sound is cut to the frames' stretch; encoders pad by at most a few ms.
                self.assertAlmostEqual(float(probe["format"]["duration"]), seconds, delta=0.06)
                os.remove(out)

    def test_sound_and_frames_start_at_the_same_sample(self):
        # FLAC in Matroska is lossless: the video's sound must be the file's
        # samples from --start on, exactly, with nothing before them.
        out = self.path("cut.mkv")
        self.assertRendered(self.render(self.song, "-o", out, "--size", "16x16", "--fps", "10",
                                        "--start", "0.2", "--duration", "0.5"))
        decoded = subprocess.run(["ffmpeg", "-v", "error", "-i", out, "-map", "0:a", "-f", "s16le", "-"],
                                 capture_output=True, check=True).stdout
        with wave.open(self.song, "rb") as w:
            w.setpos(4410)  # 0.2 s
            expected = w.readframes(11025)
        self.assertEqual(len(decoded), len(expected))
        self.assertEqual(decoded, expected)
        # And frame 3 (0.3 s into the video) shows the samples from 0.2 + 0.3 s on.
        snap = self.path("snap.bin")
        self.assertRendered(self.render(self.song, "--still", "3", "-o", self.path("s.png"), "--size", "16x16",
                                        "--fps", "10", "--start", "0.2", "--snapshot-out", snap))
        with open(snap, "rb") as f:
            record = f.read()
        left = struct.unpack("<256h", record[4:516])
        right = struct.unpack("<256h", record[516:1028])
        frames = struct.unpack("<%dh" % (len(expected) // 2), expected)
        self.assertEqual(left, frames[2 * 6615:2 * (6615 + 256):2])
        self.assertEqual(right, frames[2 * 6615 + 1:2 * (6615 + 256):2])

    def test_png_sequence_and_still_agree(self):
        folder = self.path("frames") + "/"
        self.assertRendered(self.render(self.song, "-o", folder, "--size", "40x30", "--fps", "10"))
        names = sorted(os.listdir(folder))
        self.assertEqual(names, ["frame-%06d.png" % n for n in range(12)])
        still = self.path("still.png")
        self.assertRendered(self.render(self.song, "--still", "7", "-o", still, "--size", "40x30", "--fps", "10"))
        self.assertEqual(png_rgb(still), png_rgb(os.path.join(folder, "frame-000007.png")))

    def test_png_sequence_into_an_existing_empty_folder(self):
        folder = self.path("frames")
        os.mkdir(folder)
        self.assertRendered(self.render(self.song, "-o", folder, "--size", "16x16", "--fps", "5"))
        self.assertEqual(len(os.listdir(folder)), 6)

    def test_still_equals_frame_on_the_same_snapshot_and_buffer(self):
        for background in ("fade", "keep", "clear"):
            with self.subTest(background=background):
                still, snap, before, after = (self.path(n) for n in ("s.png", "snap.bin", "before.bin", "after.bin"))
                self.assertRendered(self.render(self.song, "--still", "20", "-o", still, "--size", "96x64",
                                                "--fps", "30", "--background", background,
                                                "--snapshot-out", snap, "--buffer-out", before))
                with open(snap, "rb") as f:
                    record = f.read()
                self.assertEqual(len(record), 1540)
                self.assertEqual(struct.unpack("<I", record[:4])[0], 20 * 1000 // 30)
                with open(before, "rb") as f:
                    words_before = struct.unpack("<%dI" % (96 * 64), f.read())
                if background == "clear":
                    self.assertEqual(set(words_before), {0})
                else:
                    self.assertNotEqual(set(words_before), {0}, "earlier frames shape the buffer")
                result = subprocess.run([TOOL, "frame", "--width", "96", "--height", "64", "--snapshot", snap,
                                         "--in", before, "--out", after], capture_output=True, text=True)
                self.assertEqual(result.returncode, 0, result.stderr)
                with open(after, "rb") as f:
                    words_after = struct.unpack("<%dI" % (96 * 64), f.read())
                self.assertEqual(png_rgb(still), [w & 0xFFFFFF for w in words_after])
                for name in os.listdir(self.dir.name):
                    os.remove(self.path(name))

    def test_any_channel_count_and_the_demo(self):
        for channels in (1, 6):
            with self.subTest(channels=channels):
                song = self.path("song%d.wav" % channels)
                write_wav(song, 8000, channels, 0.3)
                self.assertRendered(self.render(song, "--still", "5", "-o", self.path("s.png"), "--size", "32x32",
                                                "--force"))
        self.assertRendered(self.render("--demo", "--duration", "0.5", "-o", self.path("demo.mp4"),
                                        "--size", "64x48"))
        self.assertEqual(int(ffprobe(self.path("demo.mp4"))["streams"][0]["nb_read_frames"]), 15)  # 30 fps

    def test_every_format_libsndfile_reads(self):
        def snapshot_of(song):
            snap = self.path("snap.bin")
            self.assertRendered(self.render(song, "--still", "30", "-o", self.path("s.png"), "--size", "16x16",
                                            "--snapshot-out", snap, "--force"))
            with open(snap, "rb") as f:
                return f.read()

        original = snapshot_of(self.song)
        cases = [  # file, ffmpeg's encoder options, lossless
            ("song.flac", [], True),
            ("song.ogg", ["-c:a", "libvorbis"], False),
            ("song.opus", ["-c:a", "libopus"], False),
            ("song.mp3", [], False),
            ("untagged.mp3", ["-ar", "48000", "-b:a", "128k", "-write_xing", "0"], False),  # its length is estimated
        ]
        for name, options, lossless in cases:
            with self.subTest(name=name):
                song = os.path.join(self.fixtures.name, name)
                subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", self.song, *options, song], check=True)
                record = snapshot_of(song)
                self.assertEqual(len(record), 1540)
                # Read to its end, where an estimated length may run out early.
                frames = self.path(name + "-frames") + "/"
                self.assertRendered(self.render(song, "-o", frames, "--size", "8x8"))
                self.assertGreaterEqual(len(os.listdir(frames)), 36)  # 1.2 s at 30 fps
                if lossless:
                    self.assertEqual(record, original)
                else:
                    self.assertNotEqual(record[4:1028], bytes(1024), "the waveform holds sound")

    def test_times_and_fractional_rates(self):
        cases = [  # options, r_frame_rate, frames
            (["--fps", "30000/1001"], "30000/1001", 36),  # 1.2 s x 29.97 = 35.96: 36 frames start inside
            (["--fps", "59.94", "--duration", "0:00.5"], "60000/1001", 30),
            (["--fps", "12.5", "--start", "0:00.4", "--end", "0:01"], "25/2", 8),
            (["--fps", "24", "--start", "0.2", "--end", "9:00"], "24/1", 24),  # --end past the end: to the end
        ]
        for options, rate, frames in cases:
            with self.subTest(options=options):
                out = self.path("t.mp4")  # MP4 keeps exact times; Matroska rounds them to milliseconds
                self.assertRendered(self.render(self.song, "-o", out, "--size", "16x16", *options))
                video = [s for s in ffprobe(out)["streams"] if s["codec_type"] == "video"][0]
                self.assertEqual(video["r_frame_rate"], rate)
                self.assertEqual(int(video["nb_read_frames"]), frames)
                os.remove(out)

    def test_still_at_a_time_is_the_frame_on_screen_then(self):
        def snapshot(*options):
            snap = self.path("snap.bin")
            self.assertRendered(self.render(self.song, "-o", self.path("s.png"), "--size", "8x8", "--fps", "29.97",
                                            "--start", "0.1", "--snapshot-out", snap, "--force", *options))
            with open(snap, "rb") as f:
                return f.read()
        # 0.5 s after --start at 30000/1001 fps is frame 14 (14.985); 0:00.5 is the same time.
        self.assertEqual(snapshot("--still-at", "0.5"), snapshot("--still", "14"))
        self.assertEqual(snapshot("--still-at", "0:00.5"), snapshot("--still", "14"))
        self.assertNotEqual(snapshot("--still-at", "0.5"), snapshot("--still", "15"))

    def test_quality_presets_and_a_silent_video(self):
        cases = [  # file, options, video codec, pixel format, audio codec or None
            ("small.mp4", ["--quality", "small"], "h264", "yuv420p", "aac"),
            ("high.webm", ["--quality", "high"], "vp9", "yuv420p", "opus"),
            ("crf.mp4", ["--crf", "30", "--preset", "ultrafast"], "h264", "yuv420p", "aac"),
            ("silent.mkv", ["--no-audio"], "h264", "yuv420p", None),
            ("lossless.mp4", ["--quality", "lossless"], "h264", "gbrp", "aac"),  # RGB H.264
            ("lossless.webm", ["--quality", "lossless", "--preset", "8"], "vp9", "gbrp", "opus"),
        ]
        for name, options, video_codec, pixels, audio_codec in cases:
            with self.subTest(name=name):
                out = self.path(name)
                self.assertRendered(self.render(self.song, "-o", out, "--size", "32x24", "--fps", "10", *options))
                streams = ffprobe(out)["streams"]
                video = [s for s in streams if s["codec_type"] == "video"]
                audio = [s["codec_name"] for s in streams if s["codec_type"] == "audio"]
                self.assertEqual((video[0]["codec_name"], video[0]["pix_fmt"]), (video_codec, pixels))
                self.assertEqual(audio, [audio_codec] if audio_codec else [])
                os.remove(out)

    def test_lossless_videos_keep_every_pixel(self):
        folder = self.path("frames") + "/"
        self.assertRendered(self.render(self.song, "-o", folder, "--size", "48x32", "--fps", "10"))
        expected = b"".join(rgb_bytes(os.path.join(folder, name)) for name in sorted(os.listdir(folder)))
        for name in ("lossless.mkv", "lossless.mp4", "lossless.webm"):
            with self.subTest(name=name):
                out = self.path(name)
                self.assertRendered(self.render(self.song, "-o", out, "--size", "48x32", "--fps", "10",
                                                "--quality", "lossless"))
                self.assertEqual(rgb_bytes(out), expected)

    def test_progress_lines_off_a_terminal(self):
        env = dict(os.environ, VORTIGA_PROGRESS_SECONDS="0.000001")
        result = self.render(self.song, "-o", self.path("f") + "/", "--size", "8x8", "--fps", "10", env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        lines = result.stderr.splitlines()
        self.assertGreater(len(lines), 0)
        for line in lines:
            self.assertRegex(line, r"^vortiga: frame \d+ of 12 \(\d+%\), \d+ frames/s, \d+:\d\d left$")
        self.assertNotIn("\r", result.stderr)

    def test_quiet_prints_nothing(self):
        result = self.render(self.song, "--quiet", "--still", "0", "-o", self.path("s.png"), "--size", "8x8")
        self.assertEqual((result.returncode, result.stdout, result.stderr), (0, "", ""))


class Refusals(RenderTest):
    def test_bad_usage_and_input(self):
        junk, empty, cut, header = (os.path.join(self.fixtures.name, n)
                                    for n in ("junk.txt", "empty.wav", "cut.wav", "header.wav"))
        with open(junk, "w") as f:
            f.write("no sound in here\n")
        open(empty, "wb").close()
        with open(self.song, "rb") as f:
            song = f.read()
        with open(cut, "wb") as f:
            f.write(song[:len(song) // 3])
        with open(header, "wb") as f:
            f.write(song[:30])
        out = self.path("out.mp4")
        cases = [  # arguments, words of the message
            ([os.path.join(self.fixtures.name, "absent.wav"), "-o", out], ["absent.wav", "No such file"]),
            ([self.fixtures.name, "-o", out], [self.fixtures.name, "folder"]),
            ([junk, "-o", out], [junk, "not recognised"]),
            ([empty, "-o", out], [empty, "empty"]),
            ([cut, "-o", out], [cut, "truncated"]),
            ([header, "-o", out], [header]),
            ([self.song, "-o", out, "--size", "64"], ["--size", "64"]),
            ([self.song, "-o", out, "--size", "3841x100"], ["--size", "3840x2160"]),
            ([self.song, "-o", out, "--size", "0x100"], ["--size"]),
            ([self.song, "-o", out, "--size", "63x48"], ["even"]),
            ([self.song, "-o", out, "--fps", "0"], ["--fps"]),
            ([self.song, "-o", out, "--fps", "241"], ["--fps"]),
            ([self.song, "-o", out, "--fps", "30/0"], ["--fps", "zero"]),
            ([self.song, "-o", out, "--fps", "1000000/1"], ["--fps"]),
            ([self.song, "-o", out, "--fps", "2999999/1000000"], ["--fps", "fraction"]),
            ([self.song, "-o", out, "--fps", "fast"], ["--fps", "not a frame rate"]),
            ([self.song, "-o", out, "--start", "1.2"], ["--start", "1.20 s"]),
            ([self.song, "-o", out, "--start", "-1"], ["--start"]),
            ([self.song, "-o", out, "--start", "2e14"], ["--start", "2e14"]),
            ([self.song, "-o", out, "--start", "1e9"], ["--start", "past the end"]),
            ([self.song, "-o", out, "--start", "nan"], ["--start", "not a time"]),
            ([self.song, "-o", out, "--start", "inf"], ["--start", "not a time"]),
            ([self.song, "-o", out, "--start", "1:75"], ["--start", "mm:ss"]),
            ([self.song, "-o", out, "--start", "0:00:01.2"], ["--start", "1.20 s"]),
            ([self.song, "-o", out, "--start", "0.5", "--end", "0.5"], ["--end", "not after"]),
            ([self.song, "-o", out, "--end", "1", "--duration", "1"], ["--end", "--duration"]),
            ([self.song, "-o", out, "--duration", "0"], ["--duration"]),
            ([self.song, "-o", self.path("s.png"), "--still-at", "1.25", "--fps", "10"], ["--still-at", "11"]),
            ([self.song, "-o", self.path("s.png"), "--still-at", "1", "--still", "1"], ["--still-at"]),
            ([self.song, "-o", out, "--quality", "best"], ["--quality"]),
            ([self.song, "-o", out, "--crf", "52"], ["--crf", "0 to 51"]),
            ([self.song, "-o", self.path("out.webm"), "--crf", "64"], ["--crf", "0 to 63"]),
            ([self.song, "-o", out, "--quality", "lossless", "--crf", "10"], ["--crf", "lossless"]),
            ([self.song, "-o", out, "--preset", "warp"], ["--preset", "veryfast"]),
            ([self.song, "-o", self.path("out.webm"), "--preset", "veryfast"], ["--preset", "cpu-used"]),
            ([self.song, "-o", self.path("f") + "/", "--no-audio"], ["--no-audio", "video file"]),
            ([self.song, "-o", out, "--background", "dim"], ["--background"]),
            ([self.song, "-o", self.path("s.png"), "--fps", "30", "--still", "36"], ["--still 36", "35"]),
            ([self.song, "-o", out, "--still", "3"], ["--still", "out.mp4"]),
            ([self.song, "-o", self.path("out.avi")], ["out.avi"]),
            ([self.song, "-o", os.path.join(self.dir.name, "no", "out.mp4")], ["does not exist"]),
            ([self.song, "-o", os.path.join(self.song, "out.mp4")], ["does not exist"]),
            ([self.song, "-o", out, "--module", NOT_A_MODULE], [NOT_A_MODULE, "QueryModule"]),
            ([self.song, "--demo", "-o", out], ["--demo"]),
            (["-o", out], ["--demo"]),
            ([self.song, "-o", out, "--snapshot-out", self.path("s.bin")], ["--still"]),
        ]
        for args, words in cases:
            with self.subTest(args=args):
                self.assertFailsCleanly(self.render(*args), 2, *words)

    def test_output_folder_must_be_new_or_empty(self):
        folder = self.path("frames")
        os.mkdir(folder)
        with open(os.path.join(folder, "mine.txt"), "w") as f:
            f.write("keep me")
        result = self.render(self.song, "-o", folder + "/", "--size", "16x16")
        self.assertEqual(result.returncode, 2)
        self.assertIn("not an empty folder", result.stderr)
        self.assertEqual(os.listdir(self.dir.name), ["frames"])
        self.assertEqual(os.listdir(folder), ["mine.txt"])

    def not_root(self):
        """What runs the tool as a user the permissions bind: nothing, or as nobody
        when we are root (root writes anywhere), as a service would be."""
        if os.geteuid() != 0:
            return []
        as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
        try:
            usable = subprocess.run([*as_nobody, TOOL, "--help"], capture_output=True).returncode == 0
        except FileNotFoundError:
            usable = False
        if not usable:
            self.skipTest("nobody cannot run the tool from this folder")
        os.chmod(self.dir.name, 0o755)
        return as_nobody

    def test_unwritable_output_folder(self):
        folder = self.path("locked")
        os.mkdir(folder, 0o555)
        self.addCleanup(os.chmod, folder, 0o700)
        command = self.not_root() + [TOOL, "render", self.song, "-o", os.path.join(folder, "out.mp4")]
        result = subprocess.run(command, capture_output=True, text=True)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn("not writable", result.stderr)
        self.assertEqual(os.listdir(folder), [])

    def test_a_writable_folder_in_an_unwritable_one_is_written_into(self):
        locked = self.path("locked")
        os.mkdir(locked, 0o755)
        inside = os.path.join(locked, "rw")
        os.mkdir(inside, 0o777)
        os.chmod(locked, 0o555)
        self.addCleanup(os.chmod, locked, 0o700)
        prefix = self.not_root()
        song = self.path("song.wav")  # where nobody may read it
        shutil.copy(self.song, song)
        os.chmod(song, 0o644)
        cases = [  # the folder's own mode, exit status, what it holds after
            (0o777, 0, ["frame-000000.png", "frame-000001.png", "frame-000002.png"]),
            (0o555, 2, []),
        ]
        for mode, status, holds in cases:
            with self.subTest(mode=oct(mode)):
                os.chmod(inside, mode)
                result = subprocess.run(prefix + [TOOL, "render", song, "--duration", "0.1", "-o", inside + "/",
                                                  "--size", "16x16", "-q"], capture_output=True, text=True)
                self.assertEqual(result.returncode, status, result.stderr)
                if status:
                    self.assertIn("output folder '%s/' is not writable" % inside, result.stderr)
                self.assertEqual(sorted(os.listdir(inside)), holds)
                os.chmod(inside, 0o777)
                for name in os.listdir(inside):
                    os.remove(os.path.join(inside, name))

    def test_ffmpeg_missing_or_failing(self):
        out = self.path("out.mp4")
        nothing = os.path.join(self.fixtures.name, "empty-path")
        os.makedirs(nothing, exist_ok=True)
        failing = fake_ffmpeg(os.path.join(self.fixtures.name, "failing"),
                              '/usr/bin/head -c 20000 >/dev/null\necho "disk on fire" >&2\nexit 3\n')
        cases = [  # PATH, words of the message
            (nothing, ["ffmpeg", "PATH"]),
            (failing, ["ffmpeg", "exit status 3", "disk on fire"]),
        ]
        for path, words in cases:
            with self.subTest(path=path):
                env = dict(os.environ, PATH=path)
                self.assertFailsCleanly(self.render(self.song, "-o", out, "--size", "64x48", env=env), 1, *words)

    def test_interrupt_stops_ffmpeg_and_leaves_nothing(self):
        # A stand-in ffmpeg that creates its output and then never reads:
        # the render blocks writing its first frame, as behind a slow encoder.
        stalling = fake_ffmpeg(os.path.join(self.fixtures.name, "stalling"),
                               'for last; do :; done\n: > "${last#file:}"\nexec /bin/sleep 60\n')
        for sig, name in ((signal.SIGINT, "SIGINT"), (signal.SIGTERM, "SIGTERM")):
            with self.subTest(signal=name):
                env = dict(os.environ, PATH=stalling)
                self.assertInterrupted([self.song, "-o", self.path("out.mp4"), "--size", "640x480"], env, sig, name)
        with self.subTest(signal="SIGINT, real ffmpeg"):
            self.assertInterrupted(["--demo", "-o", self.path("demo.mp4"), "--size", "320x240"], None,
                                   signal.SIGINT, "SIGINT")

    def assertInterrupted(self, args, env, sig, name):
        process = subprocess.Popen([TOOL, "render", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True, env=env)
        deadline = time.monotonic() + 20
        while not os.listdir(self.dir.name) and time.monotonic() < deadline:  # the temporary output appears
            time.sleep(0.02)
        time.sleep(0.2)
        process.send_signal(sig)
        stdout, stderr = process.communicate(timeout=20)
        self.assertFailsCleanly(subprocess.CompletedProcess(args, process.returncode, stdout, stderr), 1,
                                "interrupted", name)


if __name__ == "__main__":
    unittest.main()
