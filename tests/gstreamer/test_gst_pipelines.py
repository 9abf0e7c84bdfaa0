# SPDX-License-Identifier: GPL-2.0-or-later
"""The element as players and pipelines meet it: found by gst-inspect,
writing an MP4 with its sound, chosen as playbin's visualization, refusing
caps and module files it cannot use the way GStreamer elements do, taking its
module in NULL or READY, dropping late frames under QoS and reporting its
look-ahead as latency."""
import json
import os
import re
import subprocess
import tempfile
import unittest
import wave

from gst_fixtures import (PLUGIN_DIR, SECOND, Feed, Gst, GstError, Run, as_rgb, frame_time, frames_covering,
                          frames_of, launch, render_frames, write_wav)

NOT_A_MODULE = os.environ["VORTIGA_NOT_A_MODULE"]
# QueryModule as data, returning null, wrong words, no routine, an unreadable
# name, an unmapped descriptor.
BAD_MODULES = os.environ["VORTIGA_BAD_MODULES"].split(":")
# A hook elsewhere, a hook on data, an exit in the constructor, in
# QueryModule, in DrawFrame (and two the element has no case for).
HOOK_ELSEWHERE, HOOK_ON_DATA, EXIT_AT_LOAD, EXIT_IN_QUERY, EXIT_IN_DRAW = (
    os.environ["VORTIGA_MISBEHAVING_MODULES"].split(":")[:5])


class Fixtures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()
        cls.stereo = write_wav(os.path.join(cls.fixtures.name, "stereo.wav"), 44100, 2, 0.8)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()


class Inspect(unittest.TestCase):
    def test_gst_inspect_shows_the_class_caps_and_properties(self):
        result = subprocess.run(["gst-inspect-1.0", "vortiga"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        text = result.stdout
        self.assertRegex(text, r"Klass\s+Visualization\n")
        self.assertIn(f"Filename                 {os.path.join(PLUGIN_DIR, 'libgstvortiga.so')}", text)
        details = dict(re.findall(r"^  (License|Source module|Binary package|Origin URL)\s+(.*)$", text, re.M))
        self.assertEqual(details, {"License": "GPL", "Source module": "vortiga", "Binary package": "Vortiga",
                                   "Origin URL": os.environ["VORTIGA_GST_ORIGIN"]})
        # A plain element: no base class's shader that does nothing here.
        self.assertIn("+----GstElement\n                   +----GstVortiga", text)
        sink = text[text.index("SINK template"):text.index("SRC template")]
        for line in ["format: { (string)S16LE, (string)F32LE }", "layout: interleaved", "rate: [ 1000, 768000 ]",
                     "channels: [ 1, 2147483647 ]"]:
            self.assertIn(line, sink)
        src = text[text.index("SRC template"):text.index("Element has no clocking")]
        for line in ["video/x-raw", "format: { (string)BGRx, (string)xRGB }", "width: [ 1, 2147483647 ]",
                     "height: [ 1, 2147483647 ]"]:
            self.assertIn(line, src)
        module = text[text.index("  module "):]
        self.assertIn("flags: readable, writable, changeable only in NULL or READY state", module)
        self.assertIn(f'String. Default: "{os.path.join(PLUGIN_DIR, "Vortiga.so")}"', module)
        background = text[text.index("  background "):]
        self.assertIn('Enum "GstVortigaBackground" Default: 1, "fade"', background)
        for name in ["clear", "fade", "keep"]:
            self.assertRegex(background, rf"\(\d\): {name}\s+- ")
        properties = re.findall(r"^  ([a-z-]+)\s+: ", text[text.index("Element Properties"):], re.M)
        self.assertEqual(properties, ["background", "module", "name", "parent"])


class Playbin(Fixtures):
    def test_playbin_with_the_visualization_flag_shows_the_render_frames(self):
        playbin = Gst.ElementFactory.make("playbin")
        playbin.set_property("uri", Gst.filename_to_uri(self.stereo))
        playbin.set_property("flags", playbin.get_property("flags") | 0x08)  # GST_PLAY_FLAG_VIS
        playbin.set_property("vis-plugin", Gst.ElementFactory.make("vortiga"))
        playbin.set_property("audio-sink", Gst.ElementFactory.make("fakesink"))
        playbin.get_property("audio-sink").set_property("sync", False)
        sink = Gst.ElementFactory.make("appsink", "out")
        sink.set_property("sync", False)
        playbin.set_property("video-sink", sink)
        run = Run(playbin, sink)
        run.start()
        try:
            frames = run.collect()
        finally:
            run.stop()
        # Downstream asks nothing: 640x480 at 60 frames a second, each one the render's.
        self.assertRegex(frames[0].caps, r"width=\(int\)640, height=\(int\)480, .*framerate=\(fraction\)60/1")
        expected = render_frames(self.stereo, 640, 480, 60)
        self.assertEqual(len(frames), frames_covering(int(44100 * 0.8), 44100, 60))
        self.assertEqual(len(frames), len(expected))
        video_format = re.search(r"format=\(string\)(\w+)", frames[0].caps).group(1)
        for n, frame in enumerate(frames):
            self.assertEqual(frame.pts, frame_time(n, 60, 1))
            self.assertTrue(as_rgb(frame.data, video_format) == expected[n], f"frame {n} is not the render's")

    def test_gst_launch_playbin_as_the_readme_writes_it(self):
        """vis-plugin=vortiga from gst-launch's own words, its video into a file."""
        with tempfile.TemporaryDirectory() as scratch:
            raw = os.path.join(scratch, "frames.bgrx")
            result = launch("playbin", f"uri={Gst.filename_to_uri(self.stereo)}", "flags=audio+video+vis",
                            "vis-plugin=vortiga", "audio-sink=fakesink",
                            f"video-sink=videoconvert ! video/x-raw,format=BGRx ! filesink location={raw}")
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(raw, "rb") as f:
                data = f.read()
        expected = render_frames(self.stereo, 640, 480, 60)
        size = 640 * 480 * 4
        self.assertEqual(len(data), len(expected) * size)
        for n in range(len(expected)):
            self.assertTrue(as_rgb(data[n * size:(n + 1) * size], "BGRx") == expected[n], f"frame {n}")


class Mp4(Fixtures):
    def test_a_file_to_an_mp4_with_its_sound(self):
        with tempfile.TemporaryDirectory() as scratch:
            video = os.path.join(scratch, "song.mp4")
            result = launch("-e", "filesrc", f"location={self.stereo}", "!", "decodebin", "!", "tee", "name=t",
                            "t.", "!", "queue", "!", "audioconvert", "!", "vortiga", "!",
                            "video/x-raw,width=320,height=240,framerate=30/1", "!", "videoconvert", "!",
                            "video/x-raw,format=I420", "!", "x264enc", "!", "queue", "!", "mp4mux", "name=mux", "!",
                            "filesink", f"location={video}",
                            "t.", "!", "queue", "!", "audioconvert", "!", "avenc_aac", "!", "queue", "!", "mux.")
            self.assertEqual(result.returncode, 0, result.stderr)
            probe = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-show_entries",
                                    "stream=codec_type,codec_name,profile,pix_fmt,width,height,r_frame_rate,"
                                    "nb_read_frames", "-of", "json", video],
                                   capture_output=True, text=True, check=True).stdout
        streams = {s["codec_type"]: s for s in json.loads(probe)["streams"]}
        frames = frames_covering(int(44100 * 0.8), 44100, 30)
        # 4:2:0, which every player and browser plays, not the 4:4:4 x264enc takes when it may.
        self.assertEqual({k: streams["video"][k] for k in ["codec_name", "pix_fmt", "width", "height",
                                                           "r_frame_rate", "nb_read_frames"]},
                         {"codec_name": "h264", "pix_fmt": "yuv420p", "width": 320, "height": 240,
                          "r_frame_rate": "30/1", "nb_read_frames": str(frames)})
        self.assertNotIn("4:4:4", streams["video"]["profile"])
        self.assertEqual(streams["audio"]["codec_name"], "aac")


class Refusals(Fixtures):
    def test_caps_that_cannot_be_met_fail_to_negotiate(self):
        cases = [  # caps filter before or after the element, caps set once the pipeline is linked
            ("video", "video/x-raw,format=RGB16"),
            ("video", "video/x-raw,framerate=0/1"),
            ("video", "video/x-raw,width=0"),
            ("audio", "audio/x-raw,rate=500"),
            ("audio", "audio/x-raw,format=S32LE"),
            ("audio", "audio/x-raw,layout=non-interleaved"),
        ]
        for side, caps in cases:
            with self.subTest(caps=caps):
                run = Run("audiotestsrc num-buffers=20 ! capsfilter name=a ! vortiga ! capsfilter name=v ! "
                          "appsink name=out sync=false")
                # Set after linking, as when downstream changes its mind: only the running stream can tell.
                run.element(side[0]).set_property("caps", Gst.Caps.from_string(caps))
                run.start()
                with self.assertRaises(GstError) as raised:
                    run.collect()
                self.assertIn("not-negotiated", raised.exception.debug)
                self.assertEqual(run.frames, [])
                # Linked anew with caps it can meet, the same element draws.
                run.element(side[0]).set_property("caps", Gst.Caps.from_string(
                    "video/x-raw,width=32,height=24" if side == "video" else "audio/x-raw,rate=8000"))
                run.start()
                self.assertEqual(len(run.collect()), frames_covering(20 * 1024, 44100 if side == "video"
                                                                     else 8000, 60))
                run.stop()

    def test_caps_refused_when_the_pipeline_is_linked(self):
        for pipeline in ["audiotestsrc ! audio/x-raw,format=S32LE ! vortiga ! fakesink",
                         "audiotestsrc ! audioconvert ! vortiga ! video/x-raw,format=RGB16 ! fakesink"]:
            with self.subTest(pipeline=pipeline):
                result = launch(*pipeline.split())
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn("could not link", result.stdout + result.stderr)

    def test_a_file_that_is_no_module_is_an_element_error(self):
        """Told before anything of it is called, promptly: a FIFO's open would wait
        for a writer, a hook outside the module would be called into."""
        with tempfile.TemporaryDirectory() as scratch:
            fifo = os.path.join(scratch, "module.fifo")
            os.mkfifo(fifo)
            cases = [  # module, what the error says
                ("/etc/passwd", "cannot load module '/etc/passwd': /etc/passwd: invalid ELF header"),
                ("/nonexistent/Vortiga.so", "cannot load module '/nonexistent/Vortiga.so'"),
                (NOT_A_MODULE, f"module '{NOT_A_MODULE}' has no QueryModule export"),
                (fifo, f"cannot load module '{fifo}': it is a FIFO"),
                (scratch, f"cannot load module '{scratch}': it is a folder"),
                ("/dev/zero", "cannot load module '/dev/zero': it is a device"),
                (HOOK_ELSEWHERE, f"module '{HOOK_ELSEWHERE}' is not a Vortiga module: its VoidHook"),
                (HOOK_ON_DATA, f"module '{HOOK_ON_DATA}' is not a Vortiga module: its DrawFrame"),
            ] + [(bad, f"module '{bad}' is not a Vortiga module") for bad in BAD_MODULES]
            for module, message in cases:
                with self.subTest(module=os.path.basename(module)):
                    result = launch("audiotestsrc", "num-buffers=5", "!", "vortiga", f"module={module}", "!",
                                    "fakesink", timeout=30)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertGreater(result.returncode, 0, "a clean exit, not a signal")
                    self.assertIn(f"ERROR: from element /GstPipeline:pipeline0/GstVortiga:vortiga0: {message}",
                                  result.stderr)
                    self.assertIn(f"the module property names '{module}'", result.stderr)

    def test_a_module_that_ends_the_process_ends_the_pipeline_with_status_1(self):
        """Not exit 0 with the pipeline never run: status 1 and the one line that says so."""
        for module in [EXIT_AT_LOAD, EXIT_IN_QUERY, EXIT_IN_DRAW]:
            with self.subTest(module=os.path.basename(module)):
                result = launch("audiotestsrc", "num-buffers=5", "!", "vortiga", f"module={module}", "!",
                                "fakesink", timeout=30)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(result.stderr.strip().splitlines()[-1],
                                 f"vortiga: the module ended the process (module '{module}')")


class ModuleProperty(unittest.TestCase):
    """`module` changes in NULL and READY, and the one it names as the element
    goes to PAUSED is the one that draws, or the error."""

    PIPELINE = ("audiotestsrc num-buffers=10 ! vortiga name=v ! video/x-raw,width=32,height=24 ! "
                "appsink name=out sync=false")
    FRAMES = frames_covering(10 * 1024, 44100, 60)

    def test_the_module_set_in_null_or_ready_is_the_one_loaded_for_paused(self):
        default = Gst.ElementFactory.make("vortiga").get_property("module")
        cases = [  # set in NULL, then in READY (None: left alone), the module the error names (None: frames)
            (None, "/etc/passwd", "/etc/passwd"),
            (None, NOT_A_MODULE, NOT_A_MODULE),
            ("/etc/passwd", None, "/etc/passwd"),
            ("/etc/passwd", default, None),  # READY is reached without loading, and the fix there holds
        ]
        for in_null, in_ready, failing in cases:
            with self.subTest(in_null=in_null, in_ready=in_ready):
                run = Run(self.PIPELINE)
                self.addCleanup(run.stop)
                v = run.element("v")
                if in_null:
                    v.set_property("module", in_null)
                self.assertEqual(run.pipeline.set_state(Gst.State.READY), Gst.StateChangeReturn.SUCCESS)
                if in_ready:
                    v.set_property("module", in_ready)
                self.assertEqual(v.get_property("module"), in_ready or in_null)
                if failing is None:
                    run.start()
                    self.assertEqual(len(run.collect()), self.FRAMES)
                else:
                    with self.assertRaises(GstError) as raised:
                        run.start()
                    self.assertEqual(raised.exception.element, "v")
                    self.assertIn(f"the module property names '{failing}'", raised.exception.debug)
                    self.assertEqual(run.frames, [])
                    # Back in NULL, the element takes a module again and draws with it.
                    v.set_property("module", default)
                    run.start()
                    self.assertEqual(len(run.collect()), self.FRAMES)
                run.stop()

    def test_the_module_cannot_change_while_it_draws(self):
        run = Run(self.PIPELINE)
        self.addCleanup(run.stop)
        v = run.element("v")
        loaded = v.get_property("module")
        run.start(Gst.State.PAUSED)
        run.wait_async_done()
        v.set_property("module", "/etc/passwd")  # refused, with a warning on stderr
        self.assertEqual(v.get_property("module"), loaded)
        run.start()
        self.assertEqual(len(run.collect()), self.FRAMES)
        run.stop()
        v.set_property("module", "/etc/passwd")
        self.assertEqual(v.get_property("module"), "/etc/passwd")


class Timing(unittest.TestCase):
    def test_the_look_ahead_is_the_latency(self):
        for rate in [48000, 44100]:
            with self.subTest(rate=rate):
                run = Run(f"audiotestsrc ! audio/x-raw,rate={rate} ! vortiga name=v ! fakesink name=out")
                run.start(Gst.State.PAUSED)
                run.wait_async_done()
                upstream, ours = Gst.Query.new_latency(), Gst.Query.new_latency()
                self.assertTrue(run.element("v").get_static_pad("sink").peer_query(upstream))
                self.assertTrue(run.element("v").get_static_pad("src").query(ours))
                run.stop()
                live, least, most = ours.parse_latency()
                _, upstream_least, upstream_most = upstream.parse_latency()
                self.assertFalse(live)
                self.assertEqual(least, upstream_least + 1152 * SECOND // rate)
                self.assertEqual(most, upstream_most if upstream_most == Gst.CLOCK_TIME_NONE
                                 else upstream_most + 1152 * SECOND // rate)

    def test_late_frames_are_dropped_under_qos(self):
        with wave.open(write_wav(os.path.join(tempfile.gettempdir(), f"qos-{os.getpid()}.wav"), 48000, 2,
                                 1.0)) as w:
            data = w.readframes(w.getnframes())
        caps = "video/x-raw,width=64,height=48,framerate=50/1"

        def feed(qos_at=None):
            feeder = Feed("background=clear", caps)
            try:
                for at in range(0, 48000, 4800):
                    if at == qos_at:
                        # Downstream: the frame at 0.4 s came 0.1 s late.
                        event = Gst.Event.new_qos(Gst.QOSType.UNDERFLOW, 0.5, SECOND // 10, 2 * SECOND // 5)
                        feeder.element("v").get_static_pad("src").send_event(event)
                    self.assertEqual(feeder.push(data[at * 4:(at + 4800) * 4], at), Gst.FlowReturn.OK)
                return feeder.finish(), feeder.messages
            finally:
                feeder.stop()

        every, _ = feed()
        kept, messages = feed(qos_at=24000)
        self.assertEqual(len(every), 50)
        # Not worth drawing: what would show before 0.4 s + 2 x 0.1 s + a frame; the rest as ever.
        earliest = 2 * SECOND // 5 + 2 * SECOND // 10 + SECOND // 50
        dropped = [f.pts for f in every if f.pts >= SECOND // 2 - SECOND // 50 and f.pts + f.duration <= earliest]
        self.assertTrue(dropped)
        self.assertEqual([f.pts for f in kept], [f.pts for f in every if f.pts not in dropped])
        by_time = {f.pts: f.data for f in every}
        self.assertTrue(all(f.data == by_time[f.pts] for f in kept))
        self.assertEqual(len(messages), len(dropped))
        self.assertTrue(all(m.src.get_name() == "v" for m in messages))


if __name__ == "__main__":
    unittest.main()
