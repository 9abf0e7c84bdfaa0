# SPDX-License-Identifier: GPL-2.0-or-later
"""The real Audacious the visualization plug-in runs in, privately for one
test class: an Audacious laid out from this build (scripts/install-audacious
tree), an X server and a sound server (tests/host/live's Servers), a D-Bus
session bus of its own (so audtool drives the player), and for each run a
throwaway configuration folder with the plug-in enabled and SDL's output on
its dummy driver. Also: the plug-in's frame log, read back; a picture of
the screen, as the words the module writes; the CRC-32 of `vortiga
render`'s frame for a sample, as the log writes it (shared with
bench/audacious-bench)."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host", "live"))

from live_harness import Servers, music, wait_for, write_wav  # noqa: E402,F401
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import system_folders  # noqa: E402

system_folders.share()

NATIVE = os.environ.get("VORTIGA_NATIVE_DIR", "build/native")
SOURCE = os.environ.get("VORTIGA_SOURCE_DIR", os.path.join(HERE, "..", ".."))
TOOL = os.path.join(NATIVE, "vortiga")
INSTALL = os.path.join(SOURCE, "scripts", "install-audacious")


def make_tree(folder):
    """A private Audacious that loads the build's plug-in files; returns its program."""
    subprocess.run([INSTALL, "tree", NATIVE, folder], check=True, capture_output=True, text=True)
    return os.path.join(folder, "bin", "audacious")


class Bus:
    """A D-Bus session bus of its own: Audacious answers audtool there."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + os.path.join(folder, "bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise AssertionError("dbus-daemon did not start")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)


def set_enabled(registry, wanted):
    """Sets the `enabled` line of each plug-in whose file ends in a key of `wanted`."""
    with open(registry) as f:
        lines = f.read().split("\n")
    current = None
    for i, line in enumerate(lines):
        head, _, rest = line.partition(" ")
        if rest.startswith("/"):
            current = rest
        elif head == "enabled" and current:
            for ending, on in wanted.items():
                if current.endswith("/" + ending):
                    lines[i] = "enabled %d" % on
    with open(registry, "w") as f:
        f.write("\n".join(lines))


class Player:
    """One Audacious run with its own configuration; the frame log in `log`."""

    def __init__(self, servers, bus, program, work, background="clear", size="320x240", enabled=True,
                 output="sdlout.so", module="", interface="qt"):
        self.servers, self.bus, self.program = servers, bus, program
        self.interface = interface
        self.home = tempfile.mkdtemp(prefix="audacious-", dir=work)
        self.config = os.path.join(self.home, "config")
        self.log = os.path.join(self.home, "frames.log")
        self.process = None
        os.makedirs(os.path.join(self.home, "run"), mode=0o700)
        # A first, headless run finds the plug-ins and writes the registry.
        first = subprocess.Popen([program, "-H"], env=self.env(), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        registry = os.path.join(self.config, "audacious", "plugin-registry")
        try:
            wait_for(lambda: self.audtool("version").returncode == 0 or first.poll() is not None, 20,
                     "Audacious's first run")
        finally:
            self.audtool("shutdown")
            try:
                first.wait(20)
            except subprocess.TimeoutExpired:
                first.kill()
                first.wait()
        if not os.path.exists(registry):
            raise AssertionError("Audacious's first run wrote no plug-in registry")
        outputs = ["alsa.so", "pulse_audio.so", "sdlout.so", "qtaudio.so", "oss4.so", "jack-ng.so",
                   "sndio-ng.so", "filewriter.so"]
        wanted = {"Output/" + o: int(o == output) for o in outputs}
        wanted["Visualization/vortiga.so"] = int(enabled)  # Qt's
        wanted["Visualization/vortiga-gtk.so"] = int(enabled)  # GTK's: each interface lists its own
        set_enabled(registry, wanted)
        with open(os.path.join(self.config, "audacious", "config"), "a") as f:
            f.write("\n[vortiga]\nbackground=%s\nsize=%s\nmodule=%s\n" % (background, size, module))

    def env(self, **changes):
        return self.servers.env(HOME=self.home, XDG_CONFIG_HOME=self.config,
                                XDG_RUNTIME_DIR=os.path.join(self.home, "run"),
                                DBUS_SESSION_BUS_ADDRESS=self.bus.address, SDL_AUDIODRIVER="dummy",
                                VORTIGA_FRAME_LOG=self.log, **changes)

    def start(self, *files):
        self.stderr = open(os.path.join(self.home, "audacious.log"), "w")
        mode = {"qt": "-Q", "gtk": "-G"}[self.interface]
        self.process = subprocess.Popen([self.program, mode, *files], env=self.env(), stdout=self.stderr,
                                        stderr=subprocess.STDOUT)
        wait_for(lambda: self.audtool("version").returncode == 0 or self.process.poll() is not None, 20,
                 "Audacious to answer")
        if self.process.poll() is not None:
            raise AssertionError("Audacious ended: " + self.output())

    def audtool(self, *args):
        return subprocess.run(["audtool", *args], env=self.env(), capture_output=True, text=True, timeout=20)

    def output(self):
        with open(os.path.join(self.home, "audacious.log")) as f:
            return f.read()

    def stop(self):
        if self.process and self.process.poll() is None:
            self.audtool("shutdown")
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.send_signal(signal.SIGTERM)
                self.process.wait(10)
        if self.process:
            self.stderr.close()

    def entries(self):
        """The log: ("frame", frame, first, width, height, crc, shown_ns, cpu_ns) or ("mark", words...)."""
        if not os.path.exists(self.log):
            return []
        out = []
        with open(self.log) as f:
            for line in f:
                words = line.split()
                if not words or line.startswith("# frame "):
                    continue
                if words[0] == "#":
                    out.append(("mark",) + tuple(words[1:]))
                elif len(words) == 7:
                    n, first, w, h, crc, shown, cpu = words
                    out.append(("frame", int(n), int(first), int(w), int(h), int(crc, 16), int(shown), int(cpu)))
        return out

    def frames(self):
        return [e for e in self.entries() if e[0] == "frame"]

    def wait_frames(self, count, timeout=20):
        return wait_for(lambda: len(self.frames()) >= count and self.frames(), timeout,
                        "%d frames in the log" % count)

    def widget(self):
        """The widget's place on the screen, as last logged: (x, y, width, height)."""
        places = [e for e in self.entries() if e[0] == "mark" and e[1] == "widget"]
        return tuple(int(v) for v in places[-1][2:6]) if places else None

    def dock(self):
        """The X window of the visualization's own (Audacious's interfaces float it at first), or None."""
        found = subprocess.run(["xdotool", "search", "--name", "^Vortiga$"], env=self.env(), capture_output=True,
                               text=True).stdout.split()
        return found[-1] if found else None

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env(), check=True, capture_output=True)

    def settle(self, quiet=0.4, timeout=10):
        """Waits until no new frame has been logged for `quiet` seconds (paused or stopped)."""
        def still():
            before = len(self.frames())
            time.sleep(quiet)
            return len(self.frames()) == before
        wait_for(still, timeout, "the frames to stop")


def grab(servers, x, y, width, height):
    """The screen's pixels there as little-endian 0x00RRGGBB words (bytes B, G, R, 0)."""
    data = subprocess.run(
        ["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", "%dx%d" % (width, height), "-i",
         "%s+%d,%d" % (servers.display, x, y), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr0", "-"],
        env=servers.env(), check=True, capture_output=True).stdout
    return masked(data)


def masked(data):
    """The words with their unused top byte cleared, as the plug-in's CRC takes them."""
    words = bytearray(data)
    words[3::4] = bytes(len(words) // 4)
    return bytes(words)


def offline_crc(work, audio, rate, first, width, height):
    """The CRC-32 `vortiga render` gives the frame for sample `first` of `audio` on a black buffer."""
    snapshot = os.path.join(work, "snapshot-%d.bin" % first)
    still = os.path.join(work, "still-%d.png" % first)
    subprocess.run([TOOL, "render", audio, "--start", "%.17g" % (first / rate), "--still", "0", "--background",
                    "clear", "--size", "2x2", "--snapshot-out", snapshot, "-o", still, "-q", "--force"],
                   check=True, capture_output=True)
    out = os.path.join(work, "frame-%d.bin" % first)
    subprocess.run([TOOL, "frame", "--snapshot", snapshot, "--width", str(width), "--height", str(height),
                    "--out", out], check=True, capture_output=True)
    with open(out, "rb") as f:
        data = masked(f.read())
    for name in (snapshot, still, out):
        os.remove(name)
    return zlib.crc32(data) & 0xFFFFFFFF
