# SPDX-License-Identifier: GPL-2.0-or-later
"""Every file the tool writes, on every kind of path a user may give it: new
and existing files, read-only ones, symbolic links, devices, FIFOs, the input
itself, names as long as a name can be, and folders of pictures; and what a
signal, a size limit or a full pipe leaves behind."""
import os
import resource
import shutil
import signal
import socket
import stat
import subprocess
import tempfile
import threading
import time
import unittest

from tool_fixtures import TOOL, ScratchTest, fake_ffmpeg
SNAPSHOT_BYTES = 1296


def run(*args, env=None, cwd=None, file_size=None):
    """The tool, with `file_size` bytes as its largest file (ulimit -f) when given."""
    limit = (lambda: resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))) if file_size else None
    return subprocess.run([TOOL, *args], capture_output=True, env=env, cwd=cwd, timeout=120, preexec_fn=limit)


def read_fifo_in_background(fifo, got, keep=True):
    """A reader that takes everything, or (keep=False) opens and goes at once."""
    def read():
        with open(fifo, "rb") as f:
            got.append(f.read() if keep else b"")
    reader = threading.Thread(target=read, daemon=True)  # never holds the test up, should the tool not open it
    reader.start()
    return reader


def make_device(path, like):
    """A copy of /dev/null or /dev/full made with mknod, so no test ever writes the machine's own."""
    os.mknod(path, 0o666 | stat.S_IFCHR, os.stat(like).st_rdev)


def can_make_devices():
    with tempfile.TemporaryDirectory() as d:
        try:
            make_device(os.path.join(d, "null"), "/dev/null")
            return True
        except OSError:
            return False


DEVICES = can_make_devices()


class OutputTest(ScratchTest):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.TemporaryDirectory()
        cls.song = os.path.join(cls.fixtures.name, "song.wav")
        result = run("demo-track", "--out", cls.song)
        assert result.returncode == 0, result.stderr
        cls.snapshot = os.path.join(cls.fixtures.name, "snapshot.bin")
        with open(cls.snapshot, "wb") as f:
            f.write(bytes(SNAPSHOT_BYTES))

    @classmethod
    def tearDownClass(cls):
        cls.fixtures.cleanup()

    def empty(self):
        for name in os.listdir(self.dir.name):
            path = self.path(name)
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)

    def assertNoTemporary(self, folder=None):
        left = [n for n in os.listdir(folder or self.dir.name) if n.startswith(".vtg-")]
        self.assertEqual(left, [], "a temporary was left behind")

    def assertStatus(self, result, status, *words):
        stderr = result.stderr.decode(errors="replace")
        self.assertEqual(result.returncode, status, stderr)
        if status:
            lines = stderr.strip().splitlines()
            self.assertEqual(len(lines), 1, stderr)
            for word in words:
                self.assertIn(word, lines[0])
        self.assertNoTemporary()


# Each writer of the tool, as the arguments that make it write `out`.
WRITERS = {
    "snapshot": lambda t, out: ["snapshot", "--out", out],
    "frame": lambda t, out: ["frame", "--width", "4", "--height", "4", "--snapshot", t.snapshot, "--out", out],
    "picture": lambda t, out: ["picture", "--width", "8", "--height", "8", "--out", out],
    "demo-track": lambda t, out: ["demo-track", "--out", out],
    "render --still": lambda t, out: ["render", t.song, "--still", "0", "-o", out, "--size", "8x8", "-q"],
    "render --snapshot-out": lambda t, out: ["render", t.song, "--still", "0", "-o", t.path("s.png"),
                                             "--size", "8x8", "-q", "--snapshot-out", out],
    "render --buffer-out": lambda t, out: ["render", t.song, "--still", "0", "-o", t.path("s.png"),
                                           "--size", "8x8", "-q", "--buffer-out", out],
    "render video": lambda t, out: ["render", t.song, "-o", out, "--size", "16x16", "--fps", "5",
                                    "--duration", "0.4", "-q"],
}
PICTURES = lambda t, out: ["render", t.song, "-o", out + "/", "--size", "16x16", "--fps", "5", "--duration",
                           "0.4", "-q"]


def output_name(writer, stem):
    """What the writer accepts: a still is a .png, a video a .mkv."""
    return stem + {"render --still": ".png", "render video": ".mkv"}.get(writer, ".bin")


class EveryWriter(OutputTest):
    def test_an_existing_file_is_kept_unless_forced(self):
        for writer, args in WRITERS.items():
            with self.subTest(writer=writer):
                out = self.path(output_name(writer, "out"))
                with open(out, "wb") as f:
                    f.write(b"mine")
                self.assertStatus(run(*args(self, out)), 2, "exists", "--force")
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), b"mine")
                self.assertStatus(run(*args(self, out), "--force"), 0)
                self.assertGreater(os.path.getsize(out), 4)
                self.empty()

    @unittest.skipUnless(DEVICES, "mknod is refused here, so there is no device to write safely")
    def test_a_device_is_written_in_place_and_a_full_one_fails_while_running(self):
        for writer, args in WRITERS.items():
            with self.subTest(writer=writer):
                null, full = self.path("null"), self.path("full")
                make_device(null, "/dev/null")
                make_device(full, "/dev/full")
                # A still and a video are told by their extension: links give the devices one.
                os.symlink(null, self.path(output_name(writer, "null-link")))
                os.symlink(full, self.path(output_name(writer, "full-link")))
                # --force for the still beside a snapshot or buffer; a device needs none (see PathKinds).
                self.assertStatus(run(*args(self, self.path(output_name(writer, "null-link"))), "--force"), 0)
                self.assertTrue(stat.S_ISCHR(os.stat(null).st_mode), "the device must stay a device")
                if writer != "render video":  # ffmpeg's own failure to write is tried below
                    self.assertStatus(run(*args(self, self.path(output_name(writer, "full-link"))), "--force"), 1,
                                      "No space left on device")
                self.assertTrue(stat.S_ISCHR(os.stat(full).st_mode))
                self.empty()

    def test_a_file_past_the_size_limit_fails_while_running(self):
        # SIGXFSZ is ignored, so the write fails with EFBIG: one line, and no temporary
        # left, where the signal's default would end the tool on the spot.
        for writer, args in {**WRITERS, "render pictures": PICTURES}.items():
            with self.subTest(writer=writer):
                out = self.path(output_name(writer, "out") if writer != "render pictures" else "frames")
                result = run(*args(self, out), file_size=16)
                self.assertStatus(result, 1, "ffmpeg" if writer == "render video" else "File too large")
                self.assertFalse(os.path.exists(out))
                self.empty()

    @unittest.skipUnless(DEVICES, "mknod is refused here")
    def test_ffmpeg_failing_to_write_a_full_device_is_a_failure_while_running(self):
        full = self.path("full")
        make_device(full, "/dev/full")
        os.symlink(full, self.path("full.mkv"))
        self.assertStatus(run(*WRITERS["render video"](self, self.path("full.mkv"))), 1, "ffmpeg")


class PathKinds(OutputTest):
    """The snapshot command, quickest of the writers, on every kind of path."""

    def write_snapshot(self, out, *more):
        return run("snapshot", "--out", out, *more)

    def contents(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_path_kinds(self):
        def existing(name, mode=0o644):
            path = self.path(name)
            with open(path, "wb") as f:
                f.write(b"mine")
            os.chmod(path, mode)
            return path

        def link(name, to):
            os.symlink(to, self.path(name))
            return self.path(name)

        cases = [  # name, set-up returning the path, extra options, status, words, check afterwards
            ("new file", lambda: self.path("new.bin"), [], 0, [],
             lambda p: self.assertEqual(len(self.contents(p)), SNAPSHOT_BYTES)),
            ("existing", lambda: existing("old.bin"), [], 2, ["exists", "--force"],
             lambda p: self.assertEqual(self.contents(p), b"mine")),
            ("existing, --force", lambda: existing("old.bin"), ["--force"], 0, [],
             lambda p: self.assertEqual(len(self.contents(p)), SNAPSHOT_BYTES)),
            ("read-only", lambda: existing("ro.bin", 0o444), [], 2, ["exists"],
             lambda p: self.assertEqual(self.contents(p), b"mine")),
            ("read-only, --force", lambda: existing("ro.bin", 0o444), ["--force"], 0, [],
             lambda p: (self.assertEqual(len(self.contents(p)), SNAPSHOT_BYTES),
                        self.assertEqual(stat.S_IMODE(os.stat(p).st_mode), 0o444))),
            ("link to a file, --force", lambda: link("link.bin", existing("target.bin")), ["--force"], 0, [],
             lambda p: (self.assertTrue(os.path.islink(p)),
                        self.assertEqual(len(self.contents(self.path("target.bin"))), SNAPSHOT_BYTES))),
            ("link to a file", lambda: link("link.bin", existing("target.bin")), [], 2, ["exists"],
             lambda p: self.assertEqual(self.contents(self.path("target.bin")), b"mine")),
            ("dangling link", lambda: link("dangling.bin", "made.bin"), [], 0, [],
             lambda p: (self.assertTrue(os.path.islink(p)),
                        self.assertEqual(len(self.contents(self.path("made.bin"))), SNAPSHOT_BYTES))),
            ("a name of 255 bytes", lambda: self.path("n" * 251 + ".bin"), [], 0, [],
             lambda p: self.assertEqual(len(self.contents(p)), SNAPSHOT_BYTES)),
            ("a folder", lambda: (os.mkdir(self.path("folder")), self.path("folder"))[1], ["--force"], 2,
             ["folder"], lambda p: self.assertTrue(os.path.isdir(p))),
            ("a name ending in /", lambda: self.path("new") + "/", [], 2, ["folder"],
             lambda p: self.assertFalse(os.path.exists(self.path("new")))),
            ("a missing folder", lambda: self.path("no/such.bin"), [], 2, ["does not exist"], lambda p: None),
            ("a socket", lambda: self.bound_socket("sock"), ["--force"], 2, ["socket"],
             lambda p: self.assertTrue(stat.S_ISSOCK(os.stat(p).st_mode))),
        ]
        if DEVICES:
            cases += [
                ("a device", lambda: (make_device(self.path("null"), "/dev/null"), self.path("null"))[1], [], 0,
                 [], lambda p: self.assertTrue(stat.S_ISCHR(os.stat(p).st_mode))),
                ("a full device", lambda: (make_device(self.path("full"), "/dev/full"), self.path("full"))[1],
                 [], 1, ["No space left on device"], lambda p: self.assertTrue(stat.S_ISCHR(os.stat(p).st_mode))),
            ]
        for name, make, options, status, words, check in cases:
            with self.subTest(kind=name):
                path = make()
                self.assertStatus(self.write_snapshot(path, *options), status, *words)
                check(path)
                self.empty()

    def bound_socket(self, name):
        sock = socket.socket(socket.AF_UNIX)
        self.addCleanup(sock.close)
        sock.bind(self.path(name))
        return self.path(name)

    def test_a_fifo_is_written_in_place(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        got = []
        reader = read_fifo_in_background(fifo, got)
        self.assertStatus(self.write_snapshot(fifo), 0)
        reader.join(timeout=20)
        self.assertEqual(len(got[0]), SNAPSHOT_BYTES)
        self.assertTrue(stat.S_ISFIFO(os.stat(fifo).st_mode))

    def test_a_fifo_whose_reader_leaves_fails_while_running(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        # The reader opens and goes at once: the track, far more than a pipe holds, finds no
        # one to take the rest, and SIGPIPE is no way to end.
        reader = read_fifo_in_background(fifo, [], keep=False)
        result = run("demo-track", "--out", fifo)
        reader.join(timeout=20)
        self.assertStatus(result, 1, "Broken pipe")

    def test_standard_output_is_written_through_its_descriptor(self):
        # To a pipe, as `vortiga snapshot --out /dev/stdout | ...` has it.
        piped = run("snapshot", "--out", "/dev/stdout")
        self.assertEqual((piped.returncode, len(piped.stdout)), (0, SNAPSHOT_BYTES), piped.stderr)
        # To a file the shell opened: `>` needs no --force, and `>>` appends.
        out = self.path("out.bin")
        for mode, before in (("wb", b""), ("ab", b"kept")):
            with self.subTest(mode=mode):
                with open(out, "wb") as f:
                    f.write(before)
                with open(out, mode) as f:
                    result = subprocess.run([TOOL, "snapshot", "--out", "/dev/stdout"], stdout=f,
                                            stderr=subprocess.PIPE, timeout=120)
                self.assertStatus(result, 0)
                self.assertEqual(self.contents(out), before + self.contents_of_demo_snapshot())
        # A video too, through a link to the descriptor, which gives it its extension.
        os.symlink("/dev/stdout", self.path("out.mkv"))
        video = run("render", self.song, "-o", self.path("out.mkv"), "--size", "16x16", "--duration", "0.2", "-q")
        self.assertEqual(video.returncode, 0, video.stderr)
        self.assertEqual(video.stdout[:4], b"\x1a\x45\xdf\xa3", "a Matroska file on stdout")

    def contents_of_demo_snapshot(self):
        return run("snapshot", "--out", "/dev/stdout").stdout

    def test_the_output_is_never_an_input(self):
        own = self.path("own.bin")
        with open(own, "wb") as f:
            f.write(bytes(SNAPSHOT_BYTES))
        song = self.path("song.mkv")
        with open(self.song, "rb") as f, open(song, "wb") as g:
            g.write(f.read())
        os.symlink(song, self.path("other-name.mkv"))
        os.link(own, self.path("hard-link.bin"))
        cases = [  # arguments, what the input is
            (["frame", "--width", "2", "--height", "2", "--snapshot", own, "--out", own], "snapshot"),
            (["frame", "--width", "2", "--height", "2", "--snapshot", own, "--out", self.path("hard-link.bin")],
             "snapshot"),
            (["render", song, "-o", song, "--size", "8x8"], "audio file"),
            (["render", song, "-o", self.path("other-name.mkv"), "--size", "8x8"], "audio file"),
            (["render", song, "--still", "0", "-o", self.path("s.png"), "--snapshot-out", song], "audio file"),
        ]
        for args, what in cases:
            with self.subTest(args=args):
                self.assertStatus(run(*args, "--force"), 2, what, "itself")
        with open(song, "rb") as f, open(self.song, "rb") as g:
            self.assertTrue(f.read() == g.read(), "the input is untouched")
        with open(own, "rb") as f:
            self.assertEqual(f.read(), bytes(SNAPSHOT_BYTES))

    def test_two_outputs_of_one_render_may_not_be_one_file(self):
        result = run("render", self.song, "--still", "0", "-o", self.path("s.png"), "--size", "8x8",
                     "--snapshot-out", self.path("x.bin"), "--buffer-out", self.path("x.bin"))
        self.assertStatus(result, 2, "same file")
        self.assertEqual(os.listdir(self.dir.name), [])

    def test_a_file_that_appears_while_rendering_is_replaced_only_with_force(self):
        # This ffmpeg writes its video, and meanwhile someone else takes the name.
        out = self.path("out.mkv")
        racing = fake_ffmpeg(os.path.join(self.fixtures.name, "racing"),
                             'for last; do :; done\nf="${last#file:}"\n/bin/cat >/dev/null\necho video > "$f"\n'
                             'echo theirs > "%s"\n' % out)
        for options, status, words, left in (([], 1, ["appeared", "not replaced", "--force"], b"theirs\n"),
                                             (["--force"], 0, [], b"video\n")):
            with self.subTest(options=options):
                result = run("render", self.song, "-o", out, "--size", "16x16", "--duration", "0.2", "-q",
                             *options, env=dict(os.environ, PATH=racing))
                self.assertStatus(result, status, *words)
                with open(out, "rb") as f:
                    self.assertEqual(f.read(), left)
                self.empty()

    def test_ffmpegs_reason_is_quoted_under_the_users_name(self):
        # As ffmpeg fails on an MP4 it cannot finish: the reason first, then where it gave up.
        out = self.path("out.mkv")
        failing = fake_ffmpeg(os.path.join(self.fixtures.name, "failing"),
                              'for last; do :; done\n'
                              'echo "[mp4 @ 0x55cfd62ac940] muxer does not support non seekable output" >&2\n'
                              'echo "[out#0/mp4 @ 0x55cfd62ac940] Could not open $last" >&2\n'
                              'echo "Error initializing output stream 0:1 -- " >&2\nexit 1\n')
        result = run("render", self.song, "-o", out, "--size", "16x16", "--duration", "0.2",
                     env=dict(os.environ, PATH=failing))
        self.assertStatus(result, 1, "ffmpeg", "mp4: muxer does not support non seekable output",
                          "Error initializing output stream 0:1")
        self.assertNotIn(b".vtg-", result.stderr, "the temporary's name is ours, not the user's")
        self.assertNotIn(b"0x55", result.stderr)

    def test_an_mp4_to_a_fifo_or_a_pipe_comes_in_fragments(self):
        # ffmpeg's MP4 muxer seeks back to finish a whole file; where it cannot, it writes fragments.
        fifo = self.path("fifo.mp4")
        os.mkfifo(fifo)
        got = []
        reader = read_fifo_in_background(fifo, got)
        args = [self.song, "--size", "16x16", "--duration", "0.4", "-q"]
        self.assertStatus(run("render", "-o", fifo, *args), 0)
        reader.join(timeout=20)
        os.symlink("/dev/stdout", self.path("stdout.mp4"))
        piped = run("render", "-o", self.path("stdout.mp4"), *args)
        self.assertEqual(piped.returncode, 0, piped.stderr)
        for name, video in (("fifo", got[0]), ("pipe", piped.stdout)):
            with self.subTest(target=name):
                kept = self.path(name + "-copy.mp4")
                with open(kept, "wb") as f:
                    f.write(video)
                probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of",
                                        "csv=p=0", kept], capture_output=True, text=True)
                self.assertEqual(probe.stdout.split(), ["h264", "aac"], probe.stderr)
                self.assertIn(b"moof", video, "a fragmented MP4")

    def test_a_still_goes_to_a_device_or_standard_output_whatever_its_name(self):
        args = [self.song, "--still", "1", "--size", "8x8"]
        piped = run("render", *args, "-o", "/dev/stdout")  # not -q: the summary must not land in the PNG
        self.assertEqual(piped.returncode, 0, piped.stderr)
        self.assertEqual(piped.stdout[:8], b"\x89PNG\r\n\x1a\n")
        self.assertTrue(piped.stdout.endswith(b"IEND\xaeB`\x82"), "the PNG alone on stdout")
        self.assertIn(b"rendered frame 1", piped.stderr)
        if DEVICES:
            make_device(self.path("null"), "/dev/null")
            self.assertStatus(run("render", *args, "-o", self.path("null"), "-q"), 0)
        self.assertStatus(run("render", *args, "-o", self.path("still.bin")), 2, "no .png file")



class Folders(OutputTest):
    """A PNG sequence (`-o FOLDER/`) into every kind of folder a user may name."""
    FRAMES = ["frame-%06d.png" % n for n in range(6)]

    def pictures(self, out, cwd=None, *more):
        return run("render", self.song, "-o", out, "--size", "8x8", "--duration", "0.1", "--fps", "60", "-q",
                   *more, cwd=cwd)

    def test_folder_kinds(self):
        folder = self.path("frames")

        def existing(mode=0o750):
            os.mkdir(folder)
            os.chmod(folder, mode)
            return folder

        cases = [  # name, set-up, the -o given, the folder to run in, status, words
            ("a new folder", lambda: None, folder + "/", None, 0, []),
            ("an existing empty folder", existing, folder, None, 0, []),
            ("the folder it runs in, as $PWD/", existing, folder + "/", folder, 0, []),
            ("./ inside it", existing, "./", folder, 0, []),
            ("dir/.", existing, folder + "/.", None, 0, []),
            ("a folder holding a file", lambda: (existing(), open(os.path.join(folder, "mine"), "w").close()),
             folder + "/", None, 2, ["not an empty folder"]),
        ]
        for name, make, out, cwd, status, words in cases:
            with self.subTest(kind=name):
                make()
                before = os.stat(folder) if os.path.isdir(folder) else None
                result = self.pictures(out, cwd, "--force")  # --force empties no folder
                self.assertStatus(result, status, *words)
                self.assertNoTemporary(folder)
                if status == 0:
                    self.assertEqual(sorted(os.listdir(folder)), self.FRAMES)
                else:
                    self.assertEqual(os.listdir(folder), ["mine"])
                if before:  # the very folder, not one put in its place
                    after = os.stat(folder)
                    self.assertEqual((after.st_ino, after.st_mode, after.st_uid), (before.st_ino, before.st_mode,
                                                                                    before.st_uid))
                self.empty()

    def test_a_failure_leaves_an_existing_folder_as_empty_as_it_was(self):
        folder = self.path("frames")
        os.mkdir(folder)
        inode = os.stat(folder).st_ino
        # Past the size limit at the first picture.
        self.assertStatus(run("render", self.song, "-o", folder, "--size", "64x64", "-q", file_size=64), 1,
                          "File too large")
        self.assertEqual((os.listdir(folder), os.stat(folder).st_ino), ([], inode))
        # A signal once a few pictures are written: they go again.
        process = subprocess.Popen([TOOL, "render", self.song, "-o", folder, "--size", "640x480", "-q"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            hidden = [n for n in os.listdir(folder) if n.startswith(".vtg-")]
            if hidden and len(os.listdir(os.path.join(folder, hidden[0]))) >= 3:
                break
            time.sleep(0.01)
        process.send_signal(signal.SIGTERM)
        _, stderr = process.communicate(timeout=20)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertIn(b"interrupted by SIGTERM", stderr)
        self.assertEqual((os.listdir(folder), os.stat(folder).st_ino), ([], inode))


class Signals(OutputTest):
    def stalling(self, pid_file):
        # Takes its output name and then never reads, as behind a slow encoder.
        return fake_ffmpeg(os.path.join(self.fixtures.name, "stalling"),
                           # The pid is renamed into place, so a reader never sees half of it.
                           'for last; do :; done\necho $$ > "%s.part"\n/bin/mv "%s.part" "%s"\n: > "${last#file:}"\n'
                           'exec /bin/sleep 60\n' % (pid_file, pid_file, pid_file))

    def start_render(self, env, pid_file):
        """The tool rendering into the stalling encoder, once that encoder has started (its pid written)."""
        if os.path.exists(pid_file):
            os.unlink(pid_file)  # the last run's encoder is not this one
        process = subprocess.Popen([TOOL, "render", self.song, "-o", self.path("out.mp4"), "--size", "640x480"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env)
        deadline = time.monotonic() + 20
        # On a loaded machine the tool's temporary can appear well before the encoder it starts has run.
        while not (os.listdir(self.dir.name) and os.path.exists(pid_file)) and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.2)
        return process

    def assertGone(self, pid):
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/stat" % pid) as f:
                    if f.read().rsplit(")", 1)[1].split()[0] in ("Z", "X"):
                        return  # dead, waiting for whoever adopted it
            except FileNotFoundError:
                return
            time.sleep(0.05)
        os.kill(pid, signal.SIGKILL)
        self.fail("ffmpeg outlived the tool")

    def test_every_ending_signal_removes_the_temporary_and_ffmpeg(self):
        pid_file = os.path.join(self.fixtures.name, "ffmpeg.pid")
        env = dict(os.environ, PATH=self.stalling(pid_file))
        signals = [(sig, sig.name) for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                                               signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGVTALRM,
                                               signal.SIGPROF, signal.SIGXCPU)]
        signals.append((signal.SIGRTMIN + 3, "SIGRTMIN+3"))
        for sig, name in signals:
            with self.subTest(signal=name):
                process = self.start_render(env, pid_file)
                process.send_signal(sig)
                _, stderr = process.communicate(timeout=20)
                self.assertEqual(process.returncode, 1, stderr)
                self.assertIn(b"interrupted by " + name.encode(), stderr)
                self.assertEqual(os.listdir(self.dir.name), [])
                with open(pid_file) as f:
                    self.assertGone(int(f.read()))

    def assertEndedBy(self, process, sig, timeout):
        """`sig` ends the tool within `timeout` seconds with its one line and status 1."""
        try:
            _, stderr = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail("the tool went on after " + sig.name)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual(stderr, b"vortiga: interrupted by %s; no output written\n" % sig.name.encode())

    def start_held(self, args, sig):
        """The tool, once it holds `sig` back: its launcher's first call, before the system loads the tool
        proper's libraries. Should its handler be in place before that is seen (a loaded machine), a new
        one; the third time, the tool is taken never to hold it back."""
        bit = 1 << (sig - 1)
        for _ in range(3):
            process = subprocess.Popen([TOOL, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 20
            while time.monotonic() < deadline:
                with open("/proc/%d/status" % process.pid) as f:
                    status = dict(line.split(":", 1) for line in f.read().splitlines())
                if int(status["SigBlk"], 16) & bit:
                    return process
                if int(status["SigCgt"], 16) & bit:
                    break
            process.kill()
            process.communicate()
            self.empty()
        self.fail("the tool never held %s back before its handler was in place" % sig.name)

    def test_a_signal_in_the_first_milliseconds_ends_the_tool_as_later(self):
        # Counted from the moment the tool holds the signal back; the system then loads the tool
        # proper's hundred and more libraries for tens of milliseconds before its first instruction,
        # and the render takes seconds more, so each signal comes before the tool is done.
        outputs = [("an MP4", "out.mp4"), ("a folder of pictures", "frames/")]
        for delay_ms in (0, 1, 2, 5, 10, 20, 50):
            for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                for output, name in outputs:
                    with self.subTest(delay_ms=delay_ms, signal=sig.name, output=output):
                        self.empty()  # whatever a failed case before left
                        process = self.start_held(["render", self.song, "-o", self.path(name), "-q"], sig)
                        time.sleep(delay_ms / 1000)
                        process.send_signal(sig)
                        self.assertEndedBy(process, sig, timeout=20)
                        self.assertEqual(os.listdir(self.dir.name), [])

    def test_the_demo_tracks_sound_file_goes_too(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        process = subprocess.Popen([TOOL, "render", "--demo", "-o", self.path("out.mkv"), "-q"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   env=dict(os.environ, TMPDIR=scratch.name))
        deadline = time.monotonic() + 20
        while not (os.listdir(scratch.name) and os.listdir(self.dir.name)) and time.monotonic() < deadline:
            time.sleep(0.02)
        process.send_signal(signal.SIGALRM)
        _, stderr = process.communicate(timeout=20)
        self.assertEqual(process.returncode, 1, stderr)
        self.assertEqual((os.listdir(scratch.name), os.listdir(self.dir.name)), ([], []))

    def test_a_signal_ends_a_wait_for_a_fifo_or_a_full_pipe_at_once(self):
        fifo = self.path("fifo")
        os.mkfifo(fifo)
        still = [TOOL, "render", self.song, "--still", "2", "-o", self.path("s.png")]
        reader, writer = os.pipe()  # a pipe no one reads, far smaller than the buffer
        self.addCleanup(os.close, reader)
        cases = [  # name, arguments, stdout, signal
            ("a FIFO with no reader", still + ["--snapshot-out", fifo], subprocess.DEVNULL, signal.SIGINT),
            ("a full pipe", still + ["--buffer-out", "/dev/stdout"], writer, signal.SIGHUP),
        ]
        for name, args, stdout, sig in cases:
            with self.subTest(case=name):
                process = subprocess.Popen(args, stdout=stdout, stderr=subprocess.PIPE)
                time.sleep(1)  # drawn, and now waiting
                process.send_signal(sig)
                self.assertEndedBy(process, sig, timeout=10)
                self.assertEqual(os.listdir(self.dir.name), ["fifo"])
        os.close(writer)

    def test_ffmpeg_dies_with_a_killed_tool(self):
        pid_file = os.path.join(self.fixtures.name, "ffmpeg-killed.pid")
        process = self.start_render(dict(os.environ, PATH=self.stalling(pid_file)), pid_file)
        process.kill()
        process.communicate(timeout=20)
        with open(pid_file) as f:
            self.assertGone(int(f.read()))

    def test_a_signal_outside_the_frame_loop_ends_the_tool_at_once(self):
        out = self.path("out.bin")
        process = subprocess.Popen([TOOL, "frame", "--width", "640", "--height", "480", "--snapshot",
                                    self.snapshot, "--repeat", "10000000", "--out", out],  # minutes of drawing
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(0.5)
        process.send_signal(signal.SIGHUP)
        stdout, stderr = process.communicate(timeout=20)
        self.assertEqual((process.returncode, stdout), (1, b""), stderr)
        self.assertEqual(stderr, b"vortiga: interrupted by SIGHUP; no output written\n")
        self.assertEqual(os.listdir(self.dir.name), [])


if __name__ == "__main__":
    unittest.main()
