# SPDX-License-Identifier: GPL-2.0-or-later
"""The vortiga tool as a user meets it: exact frame semantics and clean failures."""
import os
import re
import resource
import struct
import subprocess
import tempfile
import unittest

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
TOOL = os.path.join(NATIVE, "vortiga")
NOT_A_MODULE = os.environ["VORTIGA_NOT_A_MODULE"]
STATEFUL_MODULE = os.environ["VORTIGA_STATEFUL_MODULE"]


def run(*args, memory=None):
    """The tool, with `memory` bytes of address space at most (ulimit -v) when given."""
    limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (memory, memory))) if memory else None
    return subprocess.run([TOOL, *args], capture_output=True, text=True, preexec_fn=limit)


def sanitized():
    """A sanitizer's run-time reserves terabytes of address space: no `ulimit -v` leaves it room. The
    launcher is never sanitized; the tool proper it becomes is."""
    with open(os.path.join(NATIVE, "vortiga-tool"), "rb") as f:
        tool = f.read()
    return b"__asan_init" in tool or b"__tsan_init" in tool


def words(data):
    return list(struct.unpack("<%dI" % (len(data) // 4), data))


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.snapshot = self.path("snapshot.bin")
        with open(self.snapshot, "wb") as f:
            f.write(bytes(1296))

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def frame(self, *args):
        return run("frame", "--snapshot", self.snapshot, *args)

    def assertFailsCleanly(self, result, *words_in_message, out=None):
        self.assertEqual(result.returncode, 2, result.stderr)
        lines = result.stderr.strip().splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        for word in words_in_message:
            self.assertIn(word, lines[0])
        self.assertEqual(result.stdout, "")
        if out is not None:
            self.assertFalse(os.path.exists(out), "no output may be left behind")
        # Nor any temporary file beside it.
        self.assertEqual(sorted(os.listdir(self.dir.name)), sorted(self.expected_files))


class FrameCommand(ToolTest):
    expected_files = ["snapshot.bin"]

    def test_worked_four_by_four_frame(self):
        out = self.path("out.bin")
        result = self.frame("--width", "4", "--height", "4", "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "result: 1\n")
        with open(out, "rb") as f:
            got = words(f.read())
        self.assertEqual(got, [0] * 8 + [0xFF7FFF00, 0xFF77FF00, 0xFF00FFFE, 0xFF00FFFE,
                                         0x7F7F7F00, 0, 0, 0x7F007F7E])

    def test_buffer_size_follows_height_and_pitch(self):
        cases = [  # width, height, pitch or None, words in the buffer
            ("4", "3", None, 12), ("4", "3", "6", 18), ("0", "3", None, 0), ("-5", "3", None, 0),
            ("-5", "3", "2", 6), ("4", "0", None, 0), ("4", "-2", None, 0), ("0", "0", None, 0),
            ("1", "7", None, 7),
        ]
        for width, height, pitch, count in cases:
            with self.subTest(width=width, height=height, pitch=pitch):
                out = self.path("out.bin")
                args = ["--width", width, "--height", height, "--out", out]
                if pitch is not None:
                    args += ["--pitch", pitch]
                result = self.frame(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout, "result: 1\n")
                self.assertEqual(os.path.getsize(out), 4 * count)
                os.remove(out)

    def test_input_buffer_is_drawn_over_and_padding_kept(self):
        inp, out = self.path("in.bin"), self.path("out.bin")
        background = [0x01000000 + i for i in range(4 * 6)]
        with open(inp, "wb") as f:
            f.write(struct.pack("<24I", *background))
        self.expected_files = ["snapshot.bin", "in.bin", "out.bin"]
        result = self.frame("--width", "4", "--height", "4", "--pitch", "6", "--in", inp, "--out", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(out, "rb") as f:
            got = words(f.read())
        for y in range(4):
            self.assertEqual(got[y * 6 + 4: y * 6 + 6], background[y * 6 + 4: y * 6 + 6])
        self.assertEqual(got[0:4], background[0:4])
        self.assertEqual(got[2 * 6: 2 * 6 + 4], [0xFF7FFF00, 0xFF77FF00, 0xFF00FFFE, 0xFF00FFFE])
        self.assertEqual(got[3 * 6], background[3 * 6] | 0x7F7F7F00)

    def test_refusals(self):
        out = self.path("out.bin")
        short = self.path("short.bin")
        with open(short, "wb") as f:
            f.write(bytes(1295))
        wrong = self.path("wrong.bin")
        with open(wrong, "wb") as f:
            f.write(bytes(4 * 15))
        self.expected_files = ["snapshot.bin", "short.bin", "wrong.bin"]
        cases = [
            (["--width", "4", "--height", "4", "--pitch", "3", "--out", out], ["pitch"]),
            (["--width", "4", "--height", "4", "--in", wrong, "--out", out], [wrong, "60"]),
            (["--width", "4", "--height", "4", "--in", self.path("absent.bin"), "--out", out], ["absent.bin"]),
            (["--width", "4", "--height", "4", "--out", out, "--bogus"], ["--bogus"]),
            (["--width", "four", "--height", "4", "--out", out], ["--width"]),
            (["--width", "4294967296", "--height", "4", "--out", out], ["--width"]),
            (["--height", "4", "--out", out], ["--width"]),
            (["--width", "4", "--height", "4", "--out", out, "--module", NOT_A_MODULE], [NOT_A_MODULE, "QueryModule"]),
            (["--width", "4", "--height", "4", "--out", out, "--module", wrong], [wrong]),
            (["--width", "4", "--height", "4", "--out", out, "--module", self.path("none.so")], ["none.so"]),
            (["--width", "4", "--height", "4", "--out", os.path.join(self.dir.name, "no", "such", "dir", "o.bin")],
             ["o.bin"]),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                self.assertFailsCleanly(self.frame(*args), *message, out=out)
        result = run("frame", "--snapshot", short, "--width", "4", "--height", "4", "--out", out)
        self.assertFailsCleanly(result, short, "1296", out=out)

    def test_a_failed_call_keeps_an_existing_output_file(self):
        out = self.path("out.bin")
        with open(out, "wb") as f:
            f.write(b"keep")
        self.expected_files = ["snapshot.bin", "out.bin"]
        result = self.frame("--width", "4", "--height", "4", "--pitch", "2", "--out", out)
        self.assertEqual(result.returncode, 2)
        with open(out, "rb") as f:
            self.assertEqual(f.read(), b"keep")


class RepeatedAndConcurrentFrames(ToolTest):
    expected_files = ["snapshot.bin", "music.bin", "in.bin"]

    def setUp(self):
        super().setUp()
        self.music = self.path("music.bin")
        self.assertEqual(run("snapshot", "--out", self.music).returncode, 0)
        self.inp = self.path("in.bin")
        with open(self.inp, "wb") as f:
            f.write(struct.pack("<%dI" % (61 * 100), *((i * 2654435761) & 0xFFFFFFFF for i in range(61 * 100))))
        self.size = ["--width", "97", "--height", "61", "--pitch", "100", "--snapshot", self.music, "--in", self.inp]

    def draw(self, out, *args, inp=None):
        size = self.size if inp is None else self.size[:-1] + [inp]
        result = run("frame", *size, "--out", out, "--force", *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "result: 1\n")
        with open(out, "rb") as f:
            return f.read()

    def test_repeat_draws_frames_one_over_the_other_on_every_thread(self):
        # Single calls, each drawing over the last one's output: what --repeat must give.
        chained = []
        for i in range(3):
            chained.append(self.draw(self.path("c%d.bin" % i), inp=self.path("c%d.bin" % (i - 1)) if i else None))
        # Trace pixels store and beams and outer rings OR, so only the inner rings' XOR tells frames apart.
        self.assertTrue(chained[0] != chained[1], "a second frame must undo the first one's inner rings")
        self.assertTrue(self.draw(self.path("t.bin"), "--repeat", "1", "--threads", "1") == chained[0])
        for repeat in (2, 3):
            for threads in ("1", "8"):
                with self.subTest(repeat=repeat, threads=threads):
                    drawn = self.draw(self.path("t.bin"), "--repeat", str(repeat), "--threads", threads)
                    self.assertTrue(drawn == chained[repeat - 1])

    def test_timing_line(self):
        out = self.path("out.bin")
        result = run("frame", *self.size, "--out", out, "--repeat", "25", "--threads", "4", "--timing")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, "result: 1\n")
        match = re.fullmatch(r"vortiga: frames (\d+) threads (\d+) seconds ([0-9.]+) us-per-frame ([0-9.]+)\n",
                             result.stderr)
        self.assertIsNotNone(match, result.stderr)
        frames, threads, seconds, per_frame = match.groups()
        self.assertEqual((frames, threads), ("100", "4"))
        self.assertAlmostEqual(float(per_frame), float(seconds) * 1e6 / 100, delta=0.01 + float(per_frame) * 1e-3)
        self.assertEqual(run("frame", *self.size, "--out", out, "--force").stderr, "", "no timing line unless asked")

    def test_a_module_with_state_fails_the_comparison(self):
        out = self.path("out.bin")
        for args in (["--threads", "1"], ["--threads", "8", "--repeat", "50"]):
            with self.subTest(args=args):
                result = run("frame", *self.size, "--out", out, "--module", STATEFUL_MODULE, *args)
                self.assertFailsCleanly(result, "thread 1 of", "single-threaded", out=out)

    def test_refusals(self):
        out = self.path("out.bin")
        for args in (["--threads", "0"], ["--threads", "257"], ["--repeat", "0"], ["--repeat", "-3"],
                     ["--threads", "two"]):
            with self.subTest(args=args):
                self.assertFailsCleanly(run("frame", *self.size, "--out", out, *args), args[0], out=out)


class OtherCommands(ToolTest):
    expected_files = ["snapshot.bin"]

    def test_help_on_every_subcommand(self):
        for command in ([], ["info"], ["frame"], ["snapshot"], ["picture"]):
            with self.subTest(command=command):
                result = run(*command, "--help")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("--help", result.stdout)

    def test_an_unknown_or_missing_command_lists_the_commands(self):
        for args, words in ((["bogus"], ["unknown command 'bogus'"]), ([], ["no command given"])):
            with self.subTest(args=args):
                self.assertFailsCleanly(run(*args), *words, "info, frame, snapshot")

    @unittest.skipIf(sanitized(), "a sanitizer's run-time needs more address space than the limit")
    def test_not_enough_memory_is_a_failure_while_running(self):
        out = self.path("big.png")
        for args in (["picture", "--width", "16384", "--height", "16384", "--out", out],
                     ["frame", "--width", "16384", "--height", "16384", "--snapshot", self.snapshot,
                      "--out", out]):
            with self.subTest(command=args[0]):
                result = run(*args, memory=300 << 20)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
                self.assertIn("memory", result.stderr)
                self.assertNotIn("bad_alloc", result.stderr)
                self.assertEqual(sorted(os.listdir(self.dir.name)), ["snapshot.bin"])

    def test_the_size_range_reads_the_same_in_help_and_refusal(self):
        refusal = run("render", "--demo", "--size", "1x1", "-o", self.path("x.mkv")).stderr
        allowed = re.search(r"out of range: (\S+ to \S+)", refusal)
        self.assertIsNotNone(allowed, refusal)
        self.assertIn("WIDTHxHEIGHT, " + allowed.group(1), run("render", "--help").stdout)

    def test_info_describes_the_native_twin(self):
        result = run("info")
        self.assertEqual(result.returncode, 0, result.stderr)
        info = dict(line.split(":", 1) for line in result.stdout.splitlines())
        info = {k: v.strip() for k, v in info.items()}
        self.assertEqual(info["module"], os.path.join(NATIVE, "Vortiga.so"))
        expected = {"displayName": "Vortiga 1.0 :: QZK", "displayNameLength": "18", "headWord": "0",
                    "hostBits": "7", "successHookA": "1", "successHookB": "1", "voidHook": "called",
                    "successHooksSameRoutine": "yes", "queryModuleSameAddress": "yes"}
        for key, value in expected.items():
            self.assertEqual(info.get(key), value, key)

    def test_info_on_a_file_that_is_no_module(self):
        self.assertFailsCleanly(run("info", "--module", NOT_A_MODULE), NOT_A_MODULE, "QueryModule")
        self.assertFailsCleanly(run("info", "--module", self.snapshot), self.snapshot)

    def test_snapshot_and_picture(self):
        snap, png = self.path("demo.bin"), self.path("demo.png")
        self.expected_files = ["snapshot.bin", "demo.bin", "demo.png"]
        self.assertEqual(run("snapshot", "--out", snap).returncode, 0)
        self.assertEqual(os.path.getsize(snap), 1296)
        result = run("picture", "--snapshot", snap, "--width", "64", "--height", "48", "--out", png)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(png, "rb") as f:
            head = f.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", head[16:24]), (64, 48))


class NativeModuleFile(unittest.TestCase):
    def test_exports_query_module_and_nothing_else_of_ours(self):
        result = subprocess.run(["nm", "-D", "--defined-only", os.path.join(NATIVE, "Vortiga.so")],
                                capture_output=True, text=True, check=True)
        names = [line.split()[-1] for line in result.stdout.splitlines() if line.strip()]
        self.assertEqual(names, ["QueryModule"])


if __name__ == "__main__":
    unittest.main()
