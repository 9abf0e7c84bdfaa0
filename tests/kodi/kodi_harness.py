# SPDX-License-Identifier: GPL-2.0-or-later
"""Real Kodi for the add-on's tests and benchmark: Kodi 20 (kodi.bin) under
a private Xvfb, with Mesa's software OpenGL, playing through a private
pulseaudio's null output (tests/host/live/live_harness.py starts both), in a
throwaway Kodi home: the add-on installed into it by scripts/install-kodi,
enabled in Kodi's add-on database, chosen as the visualization, and its
settings written as Kodi keeps them. The add-on's dump (kodi/frame_dump.h)
is the window into what it drew."""
import glob
import json
import math
import os
import shutil
import signal
import socket
import sqlite3
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "host", "live"))
import live_harness  # noqa: E402
from live_harness import Servers, wait_for, read_xwd, write_wav, music  # noqa: E402,F401
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import system_folders  # noqa: E402

system_folders.share()

NATIVE = os.environ.get("VORTIGA_NATIVE_DIR", "build/native")
SOURCE = os.environ.get("VORTIGA_SOURCE_DIR", os.path.join(HERE, "..", ".."))
TOOL = os.path.join(NATIVE, "vortiga")
ADDON_ID = "visualization.vortiga"


def kodi_binary():
    found = sorted(glob.glob("/usr/lib/*/kodi/kodi.bin"))
    if not found:
        raise AssertionError("Kodi is not installed (kodi.bin); scripts/install-deps installs it")
    return found[0]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class KodiHome:
    """A Kodi home folder in a temporary folder, with the add-on installed and enabled."""

    def __init__(self, servers, template=None):
        self.servers = servers
        self.root = tempfile.mkdtemp(prefix="vortiga-kodi-")
        self.kodi = os.path.join(self.root, ".kodi")
        if template:
            shutil.copytree(template, self.kodi, symlinks=True)
        else:
            os.makedirs(os.path.join(self.kodi, "userdata"))
            subprocess.run([os.path.join(SOURCE, "scripts", "install-kodi"), "install", NATIVE], check=True,
                           capture_output=True, env=dict(os.environ, KODI_USER_HOME=self.kodi, PREFIX=""))
        self.port = free_port()
        self.dump = os.path.join(self.root, "frames.log")
        self._write("userdata/guisettings.xml",
                    '<settings version="2">\n'
                    '  <setting id="musicplayer.visualisation">%s</setting>\n'
                    '</settings>\n' % ADDON_ID)
        # The song's name over the picture for a second only; JSON-RPC on a port of our own.
        self._write("userdata/advancedsettings.xml",
                    "<advancedsettings version=\"1.0\">\n"
                    "  <songinfoduration>1</songinfoduration>\n"
                    "  <jsonrpc><tcpport>%d</tcpport></jsonrpc>\n"
                    "</advancedsettings>\n" % self.port)

    def _write(self, name, text):
        path = os.path.join(self.kodi, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def settings(self, **values):
        """The add-on's settings as Kodi stores them (userdata/addon_data/ID/settings.xml)."""
        lines = ['<settings version="2">']
        for key, value in values.items():
            lines.append('  <setting id="%s">%s</setting>' % (key, value))
        lines.append("</settings>")
        self._write("userdata/addon_data/%s/settings.xml" % ADDON_ID, "\n".join(lines) + "\n")

    def database(self):
        found = glob.glob(os.path.join(self.kodi, "userdata", "Database", "Addons*.db"))
        return found[0] if found else None

    def enable(self):
        """Kodi finds a new add-on in the user's folder disabled and asks about it:
        one start makes its database, and the add-on's row there is enabled."""
        kodi = Kodi(self)
        try:
            def registered():
                path = self.database()
                if not path:
                    return False
                try:
                    with sqlite3.connect(path, timeout=5) as db:
                        return db.execute("SELECT 1 FROM installed WHERE addonID=?", (ADDON_ID,)).fetchone()
                except sqlite3.Error:
                    return False
            wait_for(registered, 60, "Kodi to register the add-on in its database")
            kodi.wait_ready()
        finally:
            kodi.stop()
        with sqlite3.connect(self.database()) as db:
            db.execute("UPDATE installed SET enabled=1, disabledReason=0 WHERE addonID=?", (ADDON_ID,))

    def log(self):
        try:
            with open(os.path.join(self.kodi, "temp", "kodi.log"), errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Kodi:
    """kodi.bin running in a KodiHome, with the dump asked for."""

    def __init__(self, home, *args):
        self.home = home
        env = home.servers.env(HOME=home.root, KODI_AE_SINK="PULSE", LIBGL_ALWAYS_SOFTWARE="1",
                               VORTIGA_KODI_FRAME_LOG=home.dump)
        self.out = open(os.path.join(home.root, "kodi.out"), "w")
        self.process = subprocess.Popen([kodi_binary(), "--standalone", *args], env=env, stdout=self.out,
                                        stderr=subprocess.STDOUT, start_new_session=True)

    def alive(self):
        return self.process.poll() is None

    def rpc(self, method, params=None, timeout=30):
        request = {"jsonrpc": "2.0", "method": method, "id": 1}
        if params is not None:
            request["params"] = params
        with socket.create_connection(("127.0.0.1", self.home.port), timeout=timeout) as s:
            s.sendall(json.dumps(request).encode())
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
                try:
                    return json.loads(data)
                except ValueError:
                    continue
        raise AssertionError("Kodi closed JSON-RPC without an answer to " + method)

    def wait_ready(self, timeout=60):
        def answers():
            if not self.alive():
                raise AssertionError("Kodi ended (%s): %s" % (self.process.returncode, self.home.log()[-3000:]))
            try:
                return self.rpc("JSONRPC.Ping").get("result") == "pong"
            except OSError:
                return False
        wait_for(answers, timeout, "Kodi's JSON-RPC", interval=0.2)

    def show_visualization(self, timeout=30):
        """Kodi's full-screen visualization window, once the sound plays: the
        window closes itself again when asked for before Kodi plays."""
        self.wait_ready()
        wait_for(lambda: self.rpc("Player.GetActivePlayers").get("result"), timeout, "Kodi to play", interval=0.1)

        def shown():
            self.rpc("GUI.ActivateWindow", {"window": "visualisation"})
            time.sleep(0.3)
            window = self.rpc("GUI.GetProperties", {"properties": ["currentwindow"]})
            return window.get("result", {}).get("currentwindow", {}).get("id") == 12006
        wait_for(shown, timeout, "Kodi's visualization window", interval=0.2)

    def screenshot(self):
        data = subprocess.run(["xwd", "-root", "-silent"], env=self.home.servers.env(), capture_output=True,
                              check=True).stdout
        return read_xwd(data)

    def stop(self):
        if self.alive():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()
        self.out.close()


class Session:
    """What one add-on instance logged from one Start on."""

    def __init__(self, instance, rate, channels):
        self.instance, self.rate, self.channels = instance, rate, channels
        self.audio, self.frames = [], []
        self.work = []  # each frame's (wall microseconds of its making, Render calls so far)


class Dump:
    """The add-on's dump, parsed: a session for each Start of each instance,
    in the order they started, and every error."""

    def __init__(self, path):
        self.sessions, self.errors = [], []
        current = {}
        try:
            with open(path) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            lines = []
        for line in lines:
            words = line.split()
            if len(words) < 2:
                continue
            instance, kind, words = words[0], words[1], words[2:]
            if kind == "start":
                current[instance] = Session(instance, int(words[0]), int(words[1]))
                self.sessions.append(current[instance])
            elif kind == "audio" and instance in current:
                # %.9g gives a float back exactly, once read as one.
                values = [struct.unpack("<f", struct.pack("<f", float(w)))[0] for w in words[2:]]
                current[instance].audio.append((int(words[0]), int(words[1]), values))
            elif kind == "frame" and instance in current and len(words) == 7:
                current[instance].frames.append(
                    (int(words[0]), int(words[1]), int(words[2]), int(words[3]), int(words[4], 16)))
                current[instance].work.append((int(words[5]), int(words[6])))
            elif kind == "error":
                self.errors.append(line.split(" ", 2)[2])

    @property
    def last(self):
        """The newest session: the full-screen window's, once it is open."""
        return self.sessions[-1] if self.sessions else Session(None, 0, 0)

    @property
    def frames(self):
        return self.last.frames

    @property
    def audio(self):
        return self.last.audio


def noisy_music(rate):
    """live_harness's music with a little seeded noise, so any four samples in a row are found in one place."""
    import random
    tune = music(rate)
    noise = random.Random(20)

    def sample(i):
        left, right = tune(i)
        return 0.9 * left + 0.05 * (noise.random() - 0.5), 0.9 * right + 0.05 * (noise.random() - 0.5)
    return sample


def wav_samples(path):
    """The WAV's 16-bit samples, interleaved."""
    import array
    import wave
    with wave.open(path) as w:
        data = w.readframes(w.getnframes())
    samples = array.array("h")
    samples.frombytes(data)
    return samples


def render_snapshot(work, audio, rate, first):
    """`vortiga render`'s snapshot of the frame whose waveform starts at sample `first`: its path."""
    snapshot = os.path.join(work, "snapshot-%d.bin" % first)
    still = os.path.join(work, "still-%d.png" % first)
    subprocess.run([TOOL, "render", audio, "--start", "%.17g" % (first / rate), "--still", "0", "--background",
                    "clear", "--size", "2x2", "--snapshot-out", snapshot, "-o", still, "-q", "--force"],
                   check=True, capture_output=True)
    os.remove(still)
    return snapshot


def draw_over(work, snapshot, width, height, buffer):
    """`vortiga frame`: the module's frame for `snapshot` drawn over `buffer` (bytes), as bytes."""
    before, out = os.path.join(work, "before.bin"), os.path.join(work, "after.bin")
    with open(before, "wb") as f:
        f.write(buffer)
    subprocess.run([TOOL, "frame", "--snapshot", snapshot, "--width", str(width), "--height", str(height),
                    "--in", before, "--out", out, "--force"], check=True, capture_output=True)
    with open(out, "rb") as f:
        return f.read()


def fade_factor(fps):
    """The fade's factor in 256ths a frame, as core/background.cpp takes it: half the light every 50 ms."""
    return int(math.floor(256 * 0.5 ** (1 / (0.05 * fps)) + 0.5))


def faded(buffer, factor):
    """core/background.cpp's fade of 0x00RRGGBB words, little-endian."""
    import array
    words = array.array("I")
    words.frombytes(buffer)
    for i, p in enumerate(words):
        words[i] = ((p & 0xFF00FF) * factor >> 8) & 0xFF00FF | ((p & 0x00FF00) * factor >> 8) & 0x00FF00
    return words.tobytes()


def write_wav_samples(path, rate, samples):
    """A stereo 16-bit WAV of interleaved samples (an array of 'h')."""
    import wave
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.tobytes())


def render_frame(work, audio, rate, first, width, height):
    """`vortiga render`'s frame for sample `first` on a black buffer: its bytes, 0x00RRGGBB words little-endian."""
    snapshot = os.path.join(work, "snapshot-%d.bin" % first)
    still = os.path.join(work, "still-%d.png" % first)
    subprocess.run([TOOL, "render", audio, "--start", "%.17g" % (first / rate), "--still", "0", "--background",
                    "clear", "--size", "2x2", "--snapshot-out", snapshot, "-o", still, "-q", "--force"],
                   check=True, capture_output=True)
    out = os.path.join(work, "frame-%d.bin" % first)
    subprocess.run([TOOL, "frame", "--snapshot", snapshot, "--width", str(width), "--height", str(height),
                    "--out", out, "--force"], check=True, capture_output=True)
    with open(out, "rb") as f:
        data = f.read()
    for name in (snapshot, still, out):
        os.remove(name)
    return data


def digest(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def rows_of(data, width, height):
    import struct
    words = struct.unpack("<%dI" % (width * height), data)
    return [[w & 0xFFFFFF for w in words[y * width:(y + 1) * width]] for y in range(height)]
