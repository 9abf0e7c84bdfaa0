# SPDX-License-Identifier: GPL-2.0-or-later
"""Every kind of sound file a user has, at the rates they come in, through
`vortiga render` into a video: the picture and the sound must come from the
same samples, so the video's frames cover exactly its sound, both start at
time 0, and a sharp onset in the file lands at the same time in the sound
track and in the frames' snapshots. Files, pipes, FIFOs and standard input
alike."""
import array
import json
import os
import struct
import subprocess
import tempfile
import threading
import unittest

from tool_fixtures import NATIVE, TOOL
FPS = 10
START = 0.5   # --start
ONSET = 1.0   # a 440 Hz burst starts here in the file, after near-silence
SECONDS = 1.6


def make_source(path, rate, encoder):
    """Quiet noise, then a loud burst from ONSET on, encoded by ffmpeg."""
    expression = "if(lt(t,%g),0.01*(random(0)-0.5),0.8*sin(2*PI*440*t))" % ONSET
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "aevalsrc=exprs='%s|%s':s=%d:d=%g" % (expression, expression, rate, SECONDS),
                    *encoder, path], check=True)


def probe(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_streams", "-of", "json", path],
                         capture_output=True, text=True, check=True).stdout
    streams = json.loads(out)["streams"]
    return ([s for s in streams if s["codec_type"] == "video"], [s for s in streams if s["codec_type"] == "audio"])


def sound_track(path):
    """The video's sound as mono float samples, at its own rate."""
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-ac", "1", "-f", "f32le", "-"],
                         capture_output=True, check=True).stdout
    return array.array("f", raw)


def first_loud(samples, threshold=0.3):
    return next(i for i, v in enumerate(samples) if abs(v) > threshold)


def onset_as_ffmpeg_decodes(path):
    """Where the burst starts in ffmpeg's own decoding of the file, in seconds:
    some codecs (WMA, AC-3) move it by their delay, and we must agree."""
    rate = int(json.loads(subprocess.run(["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                          "stream=sample_rate", "-of", "json", path],
                                         capture_output=True, text=True, check=True).stdout)
               ["streams"][0]["sample_rate"])
    return first_loud(sound_track(path)) / rate


class Formats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.TemporaryDirectory()

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup()

    def path(self, name):
        return os.path.join(self.work.name, name)

    def render(self, audio, out, *options, stdin=None):
        return subprocess.run([TOOL, "render", audio, "-o", out, "--size", "32x24", "--fps", str(FPS),
                               "--start", str(START), *options], capture_output=True, stdin=stdin)

    def assertInStep(self, out, rate_out, onset):
        """Frames cover the sound exactly; both start at 0; the onset is where it belongs."""
        video, audio = probe(out)
        self.assertEqual((len(video), len(audio)), (1, 1))
        # WebM shifts the video by Opus's pre-skip (6.5 ms), which players take off the sound.
        self.assertAlmostEqual(float(video[0].get("start_time", 0)), 0, delta=0.01)
        self.assertAlmostEqual(float(audio[0].get("start_time", 0)), 0, delta=0.01)
        self.assertEqual(int(audio[0]["sample_rate"]), rate_out)
        samples = sound_track(out)
        seconds = len(samples) / rate_out
        frames = int(video[0]["nb_read_frames"])
        # The frames whose first sample lies inside the sound, no more, no fewer
        # (an encoder's padding may add at most one audio frame).
        self.assertLessEqual(abs(frames / FPS - seconds), 1 / FPS + 0.03, (frames, seconds))
        self.assertAlmostEqual(seconds, SECONDS - START, delta=0.06)
        self.assertAlmostEqual(first_loud(samples) / rate_out, onset - START, delta=0.006)

    def assertFramesSeeTheOnset(self, audio, onset, stdin_bytes=None):
        """A frame 0.1 s before the onset shows quiet, the one 10 ms after it the burst (lossy codecs
        smear a sharp onset backwards by up to a block, so the quiet frame keeps its distance)."""
        def peak(at):
            snap, still = self.path("snap.bin"), self.path("still.png")
            result = subprocess.run([TOOL, "render", audio, "--start", str(START), "--fps", "100",
                                     "--still-at", str(at), "--size", "8x8", "-o", still, "--snapshot-out", snap, "--force"],
                                    capture_output=True, input=stdin_bytes)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(snap, "rb") as f:
                record = f.read()
            # The snapshot's waveform is the 256 samples from the frame's first on.
            return max(abs(v) for v in struct.unpack("<512h", record[4:1028]))
        self.assertLess(peak(onset - START - 0.1), 1000)
        self.assertGreater(peak(onset - START + 0.01), 5000)

    def test_every_format_and_rate(self):
        cases = [  # file, rate, ffmpeg's encoder options, output, the output's sound rate
            ("8k.wav", 8000, [], ".mkv", 8000),
            ("44k.wav", 44100, [], ".mkv", 44100),
            ("96k-float.wav", 96000, ["-c:a", "pcm_f32le"], ".mkv", 96000),
            ("768k.wav", 768000, [], ".mp4", 96000),  # AAC resamples; FLAC holds at most 655350 Hz
            ("32k.aiff", 32000, [], ".mkv", 32000),
            ("192k.flac", 192000, [], ".mkv", 192000),
            ("22k.ogg", 22050, ["-c:a", "libvorbis"], ".mkv", 22050),
            ("8k.opus", 8000, ["-c:a", "libopus"], ".mkv", 8000),
            ("16k.opus", 16000, ["-c:a", "libopus"], ".mkv", 16000),
            ("16k-opus.webm", 16000, ["-c:a", "libopus"], ".webm", 48000),  # Opus in WebM, by libavformat
            ("48k.opus", 48000, ["-c:a", "libopus"], ".mp4", 48000),
            ("44k.mp3", 44100, [], ".mkv", 44100),
            ("24k.mp3", 24000, [], ".mkv", 24000),
            ("44k-aac.m4a", 44100, ["-c:a", "aac"], ".mkv", 44100),
            ("96k-alac.m4a", 96000, ["-c:a", "alac"], ".mkv", 96000),
            ("48k-ac3.ac3", 48000, [], ".mkv", 48000),
            ("44k.wma", 44100, ["-c:a", "wmav2"], ".mkv", 44100),
        ]
        for name, rate, encoder, extension, rate_out in cases:
            with self.subTest(name=name):
                source = self.path(name)
                make_source(source, rate, encoder)
                out = self.path("out" + extension)
                result = self.render(source, out)
                self.assertEqual(result.returncode, 0, result.stderr)
                onset = onset_as_ffmpeg_decodes(source)
                self.assertInStep(out, rate_out, onset)
                self.assertFramesSeeTheOnset(source, onset)
                os.remove(out)

    def test_the_sound_track_of_a_video(self):
        source = self.path("clip.mp4")
        expression = "if(lt(t,%g),0,0.8*sin(2*PI*440*t))" % ONSET
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=25",
                        "-f", "lavfi", "-i", "aevalsrc=exprs='%s':s=48000:d=%g" % (expression, SECONDS),
                        "-shortest", "-c:v", "libx264", "-c:a", "aac", source], check=True)
        out = self.path("out.mkv")
        result = self.render(source, out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertInStep(out, 48000, onset_as_ffmpeg_decodes(source))

    def test_pipes_fifos_and_standard_input(self):
        flac = self.path("pipe-source.flac")
        make_source(flac, 44100, [])
        # A WAV written to a pipe: ffmpeg cannot go back to fill in its sizes.
        streamed = subprocess.run(["ffmpeg", "-v", "error", "-i", flac, "-f", "wav", "-"],
                                  capture_output=True, check=True).stdout
        self.assertEqual(streamed[4:8], b"\xff\xff\xff\xff")
        streamed_file = self.path("streamed.wav")
        with open(streamed_file, "wb") as f:
            f.write(streamed)
        out = self.path("out.mkv")
        for how in ("file", "stdin", "/dev/stdin", "fifo"):
            with self.subTest(how=how):
                if how == "file":
                    result = self.render(streamed_file, out)
                elif how == "fifo":
                    fifo = self.path("sound.fifo")
                    os.mkfifo(fifo)
                    def write():
                        with open(fifo, "wb") as f:
                            f.write(streamed)
                    writer = threading.Thread(target=write, daemon=True)  # a refusal leaves it waiting
                    writer.start()
                    result = self.render(fifo, out)
                    writer.join(timeout=10)
                    os.remove(fifo)
                else:
                    name = "-" if how == "stdin" else how
                    result = subprocess.run([TOOL, "render", name, "-o", out, "--size", "32x24", "--fps", str(FPS),
                                             "--start", str(START)], capture_output=True, input=streamed)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertInStep(out, 44100, ONSET)
                os.remove(out)
        self.assertFramesSeeTheOnset("-", ONSET, stdin_bytes=streamed)


if __name__ == "__main__":
    unittest.main()
