# SPDX-License-Identifier: GPL-2.0-or-later
"""The desktop entry, its icon and the metainfo as a desktop and a software centre read them: each
validated by Debian's own validator, the entry's command run as a file manager runs it on a folder,
the icon a frame the module draws."""
import configparser
import os
import shlex
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "host", "live"))
from live_harness import Servers, music, write_wav  # noqa: E402

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
VERSION = os.environ["VORTIGA_PROJECT_VERSION"]
SIZES = [int(size) for size in os.environ["VORTIGA_ICON_SIZES"].split(",")]
DESKTOP = os.path.join(NATIVE, "desktop")
ENTRY = os.path.join(DESKTOP, "vortiga.desktop")
METAINFO = os.path.join(DESKTOP, "org.vortiga.Vortiga.metainfo.xml")
TOOL = os.path.join(NATIVE, "vortiga")

# A sound file of each kind the entry says it opens, as ffmpeg writes one: (MIME types, suffix, ffmpeg's
# options). An entry naming a type no row makes is a type nobody has played.
KINDS = [
    (["audio/flac", "audio/x-flac"], ".flac", []),
    (["audio/mpeg"], ".mp3", []),
    (["audio/mp4", "audio/x-m4a", "audio/aac"], ".m4a", ["-c:a", "aac"]),
    (["audio/ogg", "audio/x-vorbis+ogg"], ".ogg", ["-c:a", "libvorbis"]),
    (["audio/opus", "audio/x-opus+ogg"], ".opus", []),
    (["audio/wav", "audio/x-wav", "audio/vnd.wave"], ".wav", []),
    (["audio/x-aiff"], ".aiff", []),
    (["audio/x-ms-wma"], ".wma", []),
    (["audio/ac3"], ".ac3", []),
    (["audio/webm"], ".webm", ["-c:a", "libopus"]),
    (["audio/x-matroska"], ".mka", []),
]


def entry():
    parser = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    parser.optionxform = str
    parser.read(ENTRY)
    return parser["Desktop Entry"]


def png_size_and_pixels(path):
    """Width, height and the RGB rows of an 8-bit RGB or RGBA PNG, unfiltered."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour = header[:4]
    return width, height, depth, colour, zlib.decompress(idat)


class Entry(unittest.TestCase):
    def test_desktop_file_validate_accepts_it(self):
        result = subprocess.run(["desktop-file-validate", ENTRY], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout + result.stderr, "")

    def test_it_opens_files_and_folders_with_play(self):
        section = entry()
        self.assertEqual(shlex.split(section["Exec"]), ["vortiga", "play", "%F"])
        self.assertEqual(section["Icon"], "vortiga")
        types = [t for t in section["MimeType"].split(";") if t]
        self.assertIn("inode/directory", types)
        made = [t for kind in KINDS for t in kind[0]]
        self.assertEqual(sorted(t for t in types if t != "inode/directory"), sorted(made))

    def test_every_kind_it_names_is_one_the_tool_decodes(self):
        with tempfile.TemporaryDirectory() as folder:
            for types, suffix, options in KINDS:
                with self.subTest(types=types):
                    sound = os.path.join(folder, "tone" + suffix)
                    made = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                           "sine=frequency=440:duration=1:sample_rate=48000", *options, sound],
                                          capture_output=True, text=True)
                    self.assertEqual(made.returncode, 0, made.stderr)
                    # play decodes with the render's decoders: the render's still is the proof.
                    drawn = subprocess.run([TOOL, "render", sound, "--still", "10", "-q", "-o",
                                            os.path.join(folder, "still.png"), "--force"],
                                           capture_output=True, text=True)
                    self.assertEqual(drawn.returncode, 0, drawn.stderr)

    def test_its_command_plays_a_folder_as_a_file_manager_starts_it(self):
        servers = Servers("640x480")
        self.addCleanup(servers.stop)
        album = os.path.join(servers.dir, "album")
        os.makedirs(album)
        for name in "1.wav", "2.wav":
            write_wav(os.path.join(album, name), 44100, 1, music(44100))
        # %F: the files and folders chosen, each its own word.
        command = [album if word == "%F" else word for word in shlex.split(entry()["Exec"])]
        env = servers.env(PATH=NATIVE + os.pathsep + os.environ["PATH"])
        started = time.monotonic()
        result = subprocess.run(command, env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertGreaterEqual(time.monotonic() - started, 2.0, "both seconds of the folder were played")


class Icon(unittest.TestCase):
    def test_each_size_is_a_frame_the_module_draws(self):
        with tempfile.TemporaryDirectory() as folder:
            for size in SIZES:
                with self.subTest(size=size):
                    icon = os.path.join(DESKTOP, "icons", "%dx%d" % (size, size), "vortiga.png")
                    width, height, depth, colour, raw = png_size_and_pixels(icon)
                    self.assertEqual((width, height), (size, size))
                    again = os.path.join(folder, "%d.png" % size)
                    drawn = subprocess.run([TOOL, "render", "--demo", "--still", "455", "--size",
                                            "%dx%d" % (size, size), "-q", "-o", again], capture_output=True,
                                           text=True)
                    self.assertEqual(drawn.returncode, 0, drawn.stderr)
                    self.assertEqual(png_size_and_pixels(again)[4], raw, "the icon is the demo's frame 455")
                    self.assertGreater(len(set(raw)), 4, "not a blank picture")


class Metainfo(unittest.TestCase):
    def test_appstreamcli_validates_it(self):
        result = subprocess.run(["appstreamcli", "validate", "--no-net", "--no-color", METAINFO],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_it_launches_the_entry_and_names_this_release(self):
        root = ElementTree.parse(METAINFO).getroot()
        self.assertEqual(root.find("launchable").text, os.path.basename(ENTRY))
        self.assertEqual(root.find("provides/binary").text, "vortiga")
        self.assertEqual(root.find("releases/release").get("version"), VERSION)
        self.assertEqual(root.find("project_license").text, "GPL-2.0-or-later")


if __name__ == "__main__":
    unittest.main()
