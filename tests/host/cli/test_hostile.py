# SPDX-License-Identifier: GPL-2.0-or-later
"""Hostile input, as a careless or malicious user hands it to `vortiga`:
endless and enormous files, frames no machine holds or no lifetime draws,
modules cut short or only pretending, times past any sound. Each case must
end promptly with its exit status and, for a refusal, one line that says
why, leave nothing behind but what it was asked to write, and stay within
a small, fixed amount of memory."""
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest

from tool_fixtures import NATIVE, TOOL
MODULE = os.path.join(NATIVE, "Vortiga.so")
BAD_MODULES = os.environ["VORTIGA_BAD_MODULES"].split(":")
# A hook elsewhere, a hook on data, an exit in the constructor, in
# QueryModule, in DrawFrame, a crash in DrawFrame, a display name of
# control characters.
(HOOK_ELSEWHERE, HOOK_ON_DATA, EXIT_AT_LOAD, EXIT_IN_QUERY, EXIT_IN_DRAW, CRASH_IN_DRAW,
 CONTROL_NAME) = os.environ["VORTIGA_MISBEHAVING_MODULES"].split(":")
MOST_MEMORY_KB = 300 * 1024  # peak resident memory of any case
MOST_SECONDS = 60


def run_measured(args, stdin=subprocess.DEVNULL, env=None, file_size=None):
    """Runs the tool, with `file_size` bytes as its largest file (ulimit -f) when
    given; returns its exit status, stdout, stderr and peak memory in KB."""
    limit = (lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))) if file_size else None
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        process = subprocess.Popen([TOOL, *args], stdout=out, stderr=err, stdin=stdin, preexec_fn=limit,
                                   env=None if env is None else {**os.environ, **env})
        deadline = time.monotonic() + MOST_SECONDS
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                process.kill()
                process.wait()
                raise AssertionError("%s still running after %d s" % (args, MOST_SECONDS))
            time.sleep(0.01)
        process.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        err.seek(0)
        return process.returncode, out.read().decode(), err.read().decode(), usage.ru_maxrss


class Hostile(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()
        fixtures = cls.fixtures.name
        cls.snapshot = os.path.join(fixtures, "snapshot.bin")
        with open(cls.snapshot, "wb") as f:
            f.write(bytes(1540))
        cls.sparse = os.path.join(fixtures, "sparse.bin")  # 50 GB of nothing, on no disk
        with open(cls.sparse, "wb") as f:
            f.truncate(50 * 10**9)
        cls.song = os.path.join(fixtures, "song.wav")
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=440:d=1:r=768000", "-ac", "2",
                        cls.song], check=True)
        # Sound cut short by each decoder's formats (the M4A's index at its
        # front, as a download would have it), and an MP3 with junk inside.
        cls.cut_sounds = []
        for name, codec in (("aac.m4a", ["-c:a", "aac", "-movflags", "+faststart"]),
                            ("alac.m4a", ["-c:a", "alac", "-movflags", "+faststart"]),
                            ("flac.mkv", ["-c:a", "flac"]), ("lame.mp3", ["-c:a", "libmp3lame"])):
            whole = os.path.join(fixtures, name)
            subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=440:d=4", "-ac", "2", *codec, whole],
                           check=True)
            with open(whole, "rb") as f:
                data = f.read()
            cut = os.path.join(fixtures, "cut-" + name)
            with open(cut, "wb") as f:
                f.write(data[:len(data) * 6 // 10])
            cls.cut_sounds.append(cut)
            if name.endswith(".mp3"):
                junk = os.path.join(fixtures, "junk-" + name)
                with open(junk, "wb") as f:
                    f.write(data[:len(data) // 2] + bytes(range(256)) * 12 + data[len(data) // 2:])
                cls.cut_sounds.append(junk)
        # The module cut short at its middle, near its end, and with its
        # section table forgotten (so only the segments can tell).
        with open(MODULE, "rb") as f:
            module = f.read()
        cls.fifo = os.path.join(fixtures, "module.fifo")
        os.mkfifo(cls.fifo)
        cls.arm_module = os.path.join(fixtures, "arm64.so")  # the module, its header saying AArch64
        with open(cls.arm_module, "wb") as f:
            f.write(module[:0x12] + struct.pack("<H", 183) + module[0x14:])
        cls.dll = os.path.join(fixtures, "windows.dll")  # what starts a Windows DLL
        with open(cls.dll, "wb") as f:
            f.write(b"MZ" + bytes(62) + b"PE\0\0" + bytes(256))
        cls.cut_modules = []
        for name, data in (("half.so", module[:len(module) // 2]), ("end.so", module[:-64]),
                           ("no-sections.so", forget_sections(module)[:loaded_end(module) - 100])):
            path = os.path.join(fixtures, name)
            with open(path, "wb") as f:
                f.write(data)
            cls.cut_modules.append(path)

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def check(self, args, status, words, leaves=(), stdin=subprocess.DEVNULL, env=None, file_size=None):
        """Runs the case; a refusal or failure must say why in one line, an end by
        a signal (a negative status) need not. Returns stdout."""
        try:
            code, out, err, peak_kb = run_measured(args, stdin, env, file_size)
            self.assertEqual(code, status, err)
            self.assertLess(peak_kb, MOST_MEMORY_KB, "peak memory %d KB" % peak_kb)
            if status > 0:
                lines = err.strip().splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("vortiga: "), lines[0])
                for word in words:
                    self.assertIn(word, lines[0])
            self.assertEqual(sorted(os.listdir(self.dir.name)), sorted(leaves), "nothing else may be left behind")
            return out
        finally:  # the next case starts in an empty folder, whatever this one left
            for name in os.listdir(self.dir.name):
                if os.path.isdir(self.path(name)):
                    shutil.rmtree(self.path(name))
                else:
                    os.remove(self.path(name))

    def test_frames_and_snapshots(self):
        out = self.path("out.bin")
        frame = ["frame", "--out", out]
        small = ["--width", "64", "--height", "48"]
        cases = [  # arguments, exit status, words of the message, files left
            (frame + small + ["--snapshot", "/dev/zero"], 0, [], ["out.bin"]),
            (frame + small + ["--snapshot", self.sparse], 0, [], ["out.bin"]),
            (["picture", "--snapshot", "/dev/zero", "--out", self.path("p.png")], 0, [], ["p.png"]),
            (["picture", "--snapshot", self.sparse, "--out", self.path("p.png")], 0, [], ["p.png"]),
            (frame + small + ["--snapshot", self.snapshot, "--in", "/dev/zero"], 2, ["/dev/zero", "more than 12288"], []),
            (frame + small + ["--snapshot", self.snapshot, "--in", self.sparse], 2, ["50000000000 bytes", "12288"], []),
            (frame + small + ["--snapshot", self.snapshot, "--in", "/dev/null"], 2, ["/dev/null", "0 bytes"], []),
            (frame + ["--snapshot", self.snapshot, "--width", "65536", "--height", "65536", "--pitch", "65536"], 2,
             ["4294967296 words", "MiB"], []),
            (frame + ["--snapshot", self.snapshot, "--width", "16384", "--height", "16384", "--threads", "256"], 2,
             ["256 thread", "MiB"], []),
            # A frame no row high draws nothing, however wide: the module returns at once.
            (frame + ["--snapshot", self.snapshot, "--width", "2147483647", "--height", "0"], 0, [], ["out.bin"]),
            (frame + ["--snapshot", self.snapshot, "--width", "33554432", "--height", "0"], 0, [], ["out.bin"]),
            (frame + ["--snapshot", self.snapshot, "--width", "2147483647", "--height", "1"], 2,
             ["2147483647 wide", "points"], []),
            (frame + ["--snapshot", self.snapshot, "--width", "20000000", "--height", "1"], 2,
             ["20000000 wide", "points"], []),
            (frame + small + ["--snapshot", self.snapshot, "--repeat", "1000000000"], 2, ["points"], []),
        ]
        for args, status, words, leaves in cases:
            with self.subTest(args=args[1:]):
                self.check(args, status, words, leaves)

    def test_modules_cut_short_or_pretending(self):
        kinds = ["not a routine", "no descriptor", "where 0 and 7 belong", "lacks a routine",
                 "display name cannot be read", "cannot be read"]
        modules = [(path, ["truncated or damaged"]) for path in self.cut_modules]
        modules += [(path, ["not a Vortiga module", words]) for path, words in zip(BAD_MODULES, kinds)]
        modules += [
            (HOOK_ELSEWHERE, ["not a Vortiga module", "VoidHook", "outside the module's code"]),
            (HOOK_ON_DATA, ["not a Vortiga module", "DrawFrame", "outside the module's code"]),
            (self.fifo, ["it is a FIFO"]),  # its open would wait for a writer
            (self.fixtures.name, ["it is a folder"]),
            ("/dev/zero", ["it is a device"]),
            (self.arm_module, ["built for another kind of machine", "ARM, 64-bit"]),
            (self.dll, ["built for another kind of machine", "Windows DLL"]),
        ]
        for module, words in modules:
            for command in (["info"], ["frame", "--width", "8", "--height", "8", "--snapshot", self.snapshot,
                                       "--out", self.path("out.bin")],
                            ["render", self.song, "--duration", "0.1", "-o", self.path("out.mp4")]):
                with self.subTest(module=os.path.basename(module), command=command[0]):
                    self.check(command + ["--module", module], 2, [module, *words])

    def test_a_link_to_a_module_is_a_module(self):
        link = os.path.join(self.fixtures.name, "link.so")
        os.symlink(MODULE, link)
        self.addCleanup(os.remove, link)
        self.assertIn("displayName: Vortiga 1.0 :: QZK", self.check(["info", "--module", link], 0, []))

    def test_a_module_that_ends_the_process(self):
        frame = ["frame", "--width", "8", "--height", "8", "--snapshot", self.snapshot, "--out", self.path("o.bin")]
        render = ["render", self.song, "--duration", "0.2", "-o", self.path("o.mp4")]
        ended = ["the module ended the process"]
        cases = [  # module, command, exit status, words of the message
            (EXIT_AT_LOAD, ["info"], 1, ended),
            (EXIT_AT_LOAD, frame, 1, ended),
            (EXIT_IN_QUERY, ["info"], 1, ended),
            (EXIT_IN_QUERY, render, 1, ended),
            (EXIT_IN_DRAW, frame, 1, ended),
            (EXIT_IN_DRAW, render, 1, ended),  # its temporary removed
            (EXIT_IN_DRAW, ["info"], 0, []),  # info draws nothing: the tool's own exit is its own
        ]
        for module, command, status, words in cases:
            with self.subTest(module=os.path.basename(module), command=command[0]):
                self.check(command + ["--module", module], status, [*words, module] if words else [])

    def test_a_crash_in_a_module_leaves_nothing_behind(self):
        # The sanitizers of a sanitizer build would report the fault themselves.
        quiet = "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0"
        for name in ("SEGV", "BUS", "ILL", "FPE", "ABRT"):
            for command in (["render", self.song, "--duration", "0.2", "-o", self.path("o.mp4")],
                            ["render", self.song, "--duration", "0.2", "-o", self.path("frames") + "/"]):
                with self.subTest(signal=name, out=command[-1]):
                    env = {"VORTIGA_FIXTURE_CRASH": name, "ASAN_OPTIONS": quiet, "UBSAN_OPTIONS": quiet}
                    self.check(command + ["--module", CRASH_IN_DRAW], -getattr(signal, "SIG" + name), [], env=env)

    def test_names_are_shown_with_their_control_characters_escaped(self):
        out = self.check(["info", "--module", CONTROL_NAME], 0, [])
        self.assertIn("displayName: Red\\x1B[31m\\nline\\ttwo\\x7F\n", out)
        self.assertNotIn("\x1b", out)
        odd = os.path.join(self.fixtures.name, "two\nlines\x1b[2J.so")
        os.symlink(HOOK_ON_DATA, odd)
        self.addCleanup(os.remove, odd)
        code, _, err, _ = run_measured(["info", "--module", odd])
        self.assertEqual(code, 2, err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("two\\nlines\\x1B[2J.so", err)
        # The summary names the output, a refusal the input: each on its one line.
        out = self.check(["render", self.song, "--duration", "0.1", "--size", "64x64", "-o",
                          self.path("two\nlines.mp4")], 0, [], ["two\nlines.mp4"])
        self.assertEqual(len(out.splitlines()), 1, out)
        self.assertIn("two\\nlines.mp4", out)
        self.check(["render", self.path("no\x1b[2Jsuch.wav"), "-o", self.path("o.mp4")], 2, ["no\\x1B[2Jsuch.wav"])

    def test_sound_and_times(self):
        out = self.path("out.mkv")
        cases = [  # arguments, exit status, words of the message
            (["/dev/zero", "-o", out], 2, ["/dev/zero", "device"]),
            (["-", "-o", out], 2, ["standard input", "empty"]),  # stdin is /dev/null here
            ([self.song, "-o", out], 2, ["768000 Hz", "655350"]),
            ([self.song, "-o", self.path("o.mp4"), "--start", "2e14"], 2, ["--start", "2e14"]),
            ([self.song, "-o", self.path("o.mp4"), "--start", "99999:00"], 2, ["--start", "past the end"]),
            ([self.song, "-o", self.path("o.mp4"), "--still-at", "1e300"], 2, ["--still-at"]),
            ([self.song, "-o", self.path("s.png"), "--still-at", "3000000000"], 2, ["--still-at", "past the last"]),
            ([self.song, "-o", self.path("s.png"), "--still", "9223372036854775807"], 2, ["--still", "past the last"]),
            ([self.song, "-o", self.path("o.mp4"), "--fps", "1e9"], 2, ["--fps"]),
        ]
        # One rule for every decoder, and only the tool's own line: no decoder's notes beside it.
        cases += [([cut, "-o", self.path("o.mp4")], 2, [cut, "truncated or damaged", "of the"])
                  for cut in self.cut_sounds]
        for args, status, words in cases:
            with self.subTest(args=args):
                self.check(["render", *args], status, words)

    def test_verbose_lets_the_decoders_speak(self):
        # The quiet case is the rule above: the tool's one line alone. Asked,
        # each decoder's own lines come before it, and the line is the same.
        sounds = {os.path.basename(path): path for path in self.cut_sounds}
        cases = [  # sound, the flag, words of a decoder's line (whose)
            ("junk-lame.mp3", "-v", "Illegal Audio-MPEG-Header"),  # libmpg123's, through libsndfile
            ("cut-aac.m4a", "--verbose", "partial file"),  # libavformat's MP4 reader
            ("cut-flac.mkv", "-v", "File ended prematurely"),  # libavformat's Matroska reader
        ]
        for name, flag, words in cases:
            with self.subTest(sound=name, flag=flag):
                render = ["render", sounds[name], "-o", self.path("o.mp4")]
                said = {}
                for given in ([], [flag]):
                    code, _, err, _ = run_measured(render + given)
                    self.assertEqual(code, 2, err)
                    self.assertEqual(os.listdir(self.dir.name), [], "nothing may be left behind")
                    said[bool(given)] = err.strip().splitlines()
                quiet, loud = said[False], said[True]
                self.assertEqual(len(quiet), 1, quiet)
                self.assertNotIn(words, quiet[0])
                self.assertEqual(loud[-1], quiet[0], "the tool's own line, last")
                theirs = [line for line in loud[:-1] if words in line]
                self.assertTrue(theirs, loud)
                self.assertFalse(theirs[0].startswith("vortiga"), theirs)

    def test_samples_no_encoder_takes_are_clamped(self):
        # NaN, infinities and 1e30 in a float file: the picture treats them as
        # the analysis core does, and the sound handed to each encoder is finite.
        wav = os.path.join(self.fixtures.name, "non-finite.wav")
        values = [float("nan"), float("inf"), float("-inf"), 1e30, -1e30, 0.5] * 8000
        write_float_wav(wav, 48000, values)
        for name in ("o.mp4", "o.mkv", "o.webm"):
            with self.subTest(out=name):
                self.check(["render", wav, "-o", self.path(name), "--size", "64x64", "-q"], 0, [], [name])

    def test_temporary_folders_and_file_limits(self):
        missing = {"TMPDIR": "/nonexistent/tmp"}
        render = ["render", "-o", self.path("o.mp4"), "--size", "64x64", "-q"]
        cases = [  # sound given, on standard input, environment, ulimit -f, exit status, words
            ([self.song], False, missing, None, 2, ["'/nonexistent/tmp' (from $TMPDIR)"]),
            (["-"], True, missing, None, 2, ["'/nonexistent/tmp' (from $TMPDIR)"]),
            # A limit reached while standard input is kept is a failure while running.
            (["-"], True, None, 100000, 1, ["standard input", "temporary file", "too large"]),
        ]
        for sound, piped, env, file_size, status, words in cases:
            with self.subTest(sound=sound, env=env, file_size=file_size):
                feeder = subprocess.Popen(["cat", self.song], stdout=subprocess.PIPE) if piped else None
                try:
                    self.check(render + sound, status, words, stdin=feeder.stdout if feeder else subprocess.DEVNULL,
                               env=env, file_size=file_size)
                finally:
                    if feeder:
                        feeder.stdout.close()
                        feeder.wait()

    def test_a_folder_named_as_a_video_or_picture_is_no_folder_of_pictures(self):
        for name in ("d.mp4", "d.mkv", "d.webm", "d.png"):
            with self.subTest(name=name):
                os.mkdir(self.path(name))  # refused, so nothing is written into it
                still = ["--still", "0"] if name.endswith(".png") else []
                self.check(["render", self.song, "--duration", "0.1", "-o", self.path(name), *still], 2,
                           ["'%s' is a folder" % self.path(name), "a file is wanted"], [name])

    def test_force_keeps_the_replaced_files_mode_and_owner(self):
        out = self.path("theirs.mp4")
        with open(out, "wb") as f:
            f.write(b"an older render")
        os.chmod(out, 0o640)
        owner = (65534, 65534) if os.geteuid() == 0 else (os.getuid(), os.getgid())  # nobody's, as root
        os.chown(out, *owner)
        self.check(["render", self.song, "--duration", "0.1", "--size", "64x64", "-o", out, "--force", "-q"], 0, [],
                   ["theirs.mp4"])
        # check() clears the folder after each case, so look again with a file kept aside.
        with open(out, "wb") as f:
            f.write(b"an older render")
        os.chmod(out, 0o640)
        os.chown(out, *owner)
        code, _, err, _ = run_measured(["render", self.song, "--duration", "0.1", "--size", "64x64", "-o", out,
                                        "--force", "-q"])
        self.assertEqual(code, 0, err)
        info = os.stat(out)
        self.assertEqual(stat.S_IMODE(info.st_mode), 0o640)
        self.assertEqual((info.st_uid, info.st_gid), owner)
        self.assertGreater(info.st_size, 1000, "the render replaced it")

    def test_a_fifo_nobody_writes_is_left_on_ctrl_c(self):
        fifo = os.path.join(self.fixtures.name, "silent.fifo")
        os.mkfifo(fifo)
        self.addCleanup(os.remove, fifo)
        process = subprocess.Popen([TOOL, "render", fifo, "-o", self.path("out.mp4")], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        time.sleep(0.5)
        self.assertIsNone(process.poll(), "it waits for a writer")
        process.send_signal(signal.SIGINT)
        out, err = process.communicate(timeout=10)
        self.assertEqual(process.returncode, 1, err)
        self.assertIn("interrupted by SIGINT", err)
        self.assertEqual(os.listdir(self.dir.name), [])


def write_float_wav(path, rate, values):
    """A mono 32-bit float WAV (format 3) holding `values` as they are."""
    data = struct.pack("<%df" % len(values), *values)
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(data), b"WAVE", b"fmt ", 16, 3, 1, rate, rate * 4,
                         4, 32, b"data", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


def loaded_end(elf):
    """Where the last loadable segment's bytes end in the file (64-bit ELF)."""
    phoff, = struct.unpack_from("<Q", elf, 0x20)
    phentsize, phnum = struct.unpack_from("<HH", elf, 0x36)
    ends = []
    for i in range(phnum):
        kind, _, offset, _, _, filesz = struct.unpack_from("<IIQQQQ", elf, phoff + i * phentsize)
        if kind == 1:  # PT_LOAD
            ends.append(offset + filesz)
    return max(ends)


def forget_sections(elf):
    """The same ELF file with no section header table: e_shoff, e_shnum and e_shstrndx zeroed."""
    data = bytearray(elf)
    assert data[:4] == b"\x7fELF" and data[4] == 2  # 64-bit
    struct.pack_into("<Q", data, 0x28, 0)
    struct.pack_into("<HH", data, 0x3C, 0, 0)
    return bytes(data)


if __name__ == "__main__":
    unittest.main()
