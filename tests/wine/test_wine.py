# SPDX-License-Identifier: GPL-2.0-or-later
"""The real Vortiga.svp: its PE file read with pefile, and the DLL loaded under
Wine by vortiga.exe the way the player loads it, drawing exactly what the
native twin draws."""
import hashlib
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import unittest

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden"))
import goldens  # noqa: E402

SOURCE = os.environ["VORTIGA_SOURCE_DIR"]
NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
WIN32 = os.environ["VORTIGA_WIN32_DIR"]
DLL = os.path.join(WIN32, "Vortiga.svp")
WINE_RUN = os.path.join(SOURCE, "scripts", "wine-run")
SYSTEM_DLLS = {"kernel32.dll", "msvcrt.dll"}


def wine(*args, cwd=None):
    return subprocess.run([WINE_RUN, os.path.join(WIN32, "vortiga.exe"), *args], capture_output=True, text=True,
                          timeout=120, cwd=cwd)


def misbehaving(kind):
    """A DLL of tests/support/misbehaving_module.cpp."""
    return os.path.join(WIN32, "misbehaving", "misbehaving_module_%d.svp" % kind)


def native(*args):
    return subprocess.run([os.path.join(NATIVE, "vortiga"), *args], capture_output=True, text=True, timeout=120)


def key_values(text):
    pairs = {}
    for line in text.splitlines():
        key, _, value = line.partition(":")
        pairs[key] = value.strip()
    return pairs


class PortableExecutable(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(DLL)

    def test_is_a_32_bit_dll(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_I386"])
        self.assertTrue(self.pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_DLL"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, 0x10B, "PE32, not PE32+")

    def test_exports_query_module_alone_by_name_and_ordinal_1(self):
        exports = self.pe.DIRECTORY_ENTRY_EXPORT
        self.assertEqual(self.pe.get_string_at_rva(exports.struct.Name), b"Vortiga.svp")
        self.assertEqual(exports.struct.Base, 1)
        self.assertEqual(exports.struct.NumberOfFunctions, 1)
        self.assertEqual(exports.struct.NumberOfNames, 1)
        self.assertEqual([(s.ordinal, s.name) for s in exports.symbols], [(1, b"QueryModule")])

    def test_imports_system_dlls_only(self):
        imported = {entry.dll.decode().lower() for entry in self.pe.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imported, "the run-time library needs at least KERNEL32")
        self.assertLessEqual(imported, SYSTEM_DLLS)

    def test_version_resource_is_id_1_in_english_canada(self):
        version = [e for e in self.pe.DIRECTORY_ENTRY_RESOURCE.entries
                   if e.id == pefile.RESOURCE_TYPE["RT_VERSION"]]
        self.assertEqual(len(version), 1)
        names = version[0].directory.entries
        self.assertEqual([n.id for n in names], [1])
        self.assertEqual([lang.id for lang in names[0].directory.entries], [0x1009])


class UnderWine(unittest.TestCase):
    def test_info_reads_descriptor_and_version_block(self):
        result = wine("info")
        self.assertEqual(result.returncode, 0, result.stderr)
        info = key_values(result.stdout)
        expected = {
            "queryModuleSameAddress": "yes", "queryModuleOrdinal1SameRoutine": "yes",
            "headWord": "0", "displayName": "Vortiga 1.0 :: QZK", "displayNameLength": "18", "hostBits": "7",
            "voidHook": "called", "successHookA": "1", "successHookB": "1", "successHooksSameRoutine": "yes",
            "versionResourceLanguage": "0x1009",
            "fileVersion": "1.0.0.1", "productVersion": "1.0.0.1", "fileFlagsMask": "0x3F", "fileFlags": "0x0",
            "fileOS": "0x40004", "fileType": "2", "fileSubtype": "0", "fileDate": "0",
            "translation": "0x0000 0x04B0", "stringTable": "000004b0",
            "Comments": "Vortiga Visualization plug-in", "FileDescription": "Vortiga", "FileVersion": "1, 0, 0, 1",
            "InternalName": "Vortiga", "OriginalFilename": "Vortiga.svp", "ProductName": "Vortiga",
            "ProductVersion": "1, 0, 0, 1", "LegalTrademarks": "", "PrivateBuild": "", "SpecialBuild": "",
        }
        for key, value in expected.items():
            self.assertEqual(info.get(key), value, key)
        for key in ("CompanyName", "LegalCopyright"):
            self.assertTrue(info.get(key) and info[key] != "(absent)", key)
        self.assertTrue(info["module"].lower().endswith("vortiga.svp"), "default module is the one beside the tool")

    def test_errors_are_reported_the_same_way(self):
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, "out.bin")
            result = wine("frame", "--width", "4", "--height", "4", "--snapshot", os.path.join(d, "absent"),
                          "--out", out)
            self.assertEqual(result.returncode, 2)
            self.assertIn("absent", result.stderr)
            self.assertFalse(os.path.exists(out))
            # No PE file: Windows' own words name the file where they say "%1".
            junk = os.path.join(d, "junk.svp")
            with open(junk, "wb") as f:
                f.write(b"no library at all\n" * 100)
            result = wine("info", "--module", junk)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
            self.assertNotIn("%1", result.stderr)
            self.assertEqual(result.stderr.count("junk.svp"), 2, result.stderr)
            # A DLL cut short is named as such before Windows maps it.
            cut = os.path.join(d, "cut.svp")
            with open(DLL, "rb") as f, open(cut, "wb") as g:
                g.write(f.read()[:20000])
            result = wine("info", "--module", cut)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
            self.assertIn("cut.svp' is truncated or damaged", result.stderr)

    def test_every_mistake_with_a_module_is_told_in_one_line(self):
        with tempfile.TemporaryDirectory() as d:
            snapshot = os.path.join(d, "snap.bin")
            with open(snapshot, "wb") as f:
                f.write(bytes(1540))
            wide = os.path.join(d, "x64.svp")  # the DLL, its header saying x86-64
            with open(DLL, "rb") as f:
                data = bytearray(f.read())
            struct.pack_into("<H", data, struct.unpack_from("<I", data, 0x3C)[0] + 4, 0x8664)
            with open(wide, "wb") as f:
                f.write(data)
            ended = "the module ended the process"
            cases = [  # module, exit status, words of the one line
                (wide, 2, ["built for another kind of machine", "64-bit DLL"]),
                (os.path.join(NATIVE, "Vortiga.so"), 2, ["built for another kind of machine", "ELF"]),
                (misbehaving(2), 2, ["DrawFrame", "outside the module's code"]),
                (misbehaving(3), 1, [ended]),  # exit() in a constructor
                (misbehaving(4), 1, [ended]),  # in QueryModule
                (misbehaving(5), 1, [ended]),  # in DrawFrame
                (misbehaving(8), 1, [ended]),  # ExitProcess in DrawFrame
                (misbehaving(9), 1, [ended]),  # in DllMain, inside LoadLibrary
                (misbehaving(10), 1, [ended]),  # _exit in DllMain: no exit handler runs
                (misbehaving(6), 5, ["faulted", "access violation", "0xC0000005"]),  # no debugger
            ]
            out = os.path.join(d, "out.bin")
            for module, status, words in cases:
                with self.subTest(module=os.path.basename(module)):
                    result = wine("frame", "--width", "8", "--height", "8", "--snapshot", snapshot, "--out", out,
                                  "--module", module)
                    self.assertEqual(result.returncode, status, result.stderr)
                    lines = result.stderr.strip().splitlines()
                    self.assertEqual(len(lines), 1, result.stderr)
                    self.assertTrue(lines[0].startswith("vortiga: "), lines[0])
                    self.assertIn(os.path.basename(module), lines[0])
                    for word in words:
                        self.assertIn(word, lines[0])
                    self.assertEqual(sorted(os.listdir(d)), ["snap.bin", "x64.svp"], "nothing left behind")

    def test_windows_devices_are_written_in_place(self):
        # No file to rename over: NUL and its kin are opened and written, as /dev/null is.
        with tempfile.TemporaryDirectory() as d:
            snapshot = os.path.join(d, "snap.bin")
            self.assertEqual(wine("snapshot", "--out", snapshot).returncode, 0)
            for out in ("NUL", "nul", "Nul.bin", "C:\\Windows\\NUL", "\\\\.\\NUL"):
                with self.subTest(out=out):
                    for args in (["snapshot"], ["frame", "--width", "8", "--height", "8", "--snapshot", snapshot]):
                        result = wine(*args, "--out", out, cwd=d)
                        self.assertEqual(result.returncode, 0, result.stderr)
                        self.assertEqual(sorted(os.listdir(d)), ["snap.bin"], "no file, no temporary")

    def test_frames_match_the_native_twin_byte_for_byte(self):
        rng = random.Random(1)
        cases = [  # width, height, pitch or None, background?, snapshot kind
            (0, 0, None, False, "zero"), (0, 5, None, False, "random"), (1, 1, None, False, "random"),
            (1, 4, None, True, "random"), (2, 2, None, True, "extreme"), (3, 3, None, True, "random"),
            (4, 4, None, False, "zero"), (5, 7, 9, True, "extreme"), (6, 6, None, True, "rings"),
            (17, 11, 20, True, "random"), (64, 48, None, False, "rings"), (101, 77, 128, True, "rings"),
            (640, 480, None, False, "rings"), (641, 481, 700, True, "extreme"), (7, 0, None, False, "rings"),
            (-3, 5, 4, True, "random"), (8, -2, None, False, "random"), (40, 30, None, True, "full"),
        ]
        with tempfile.TemporaryDirectory() as d:
            for index, (width, height, pitch, background, kind) in enumerate(cases):
                with self.subTest(width=width, height=height, pitch=pitch, kind=kind):
                    snapshot = os.path.join(d, "snap%d.bin" % index)
                    with open(snapshot, "wb") as f:
                        f.write(make_snapshot(kind, rng))
                    args = ["frame", "--width", str(width), "--height", str(height), "--snapshot", snapshot]
                    if pitch is not None:
                        args += ["--pitch", str(pitch)]
                    effective_pitch = pitch if pitch is not None else max(width, 0)
                    if background:
                        words = height * effective_pitch if height > 0 and effective_pitch > 0 else 0
                        inp = os.path.join(d, "in%d.bin" % index)
                        with open(inp, "wb") as f:
                            f.write(struct.pack("<%dI" % words, *(rng.getrandbits(32) for _ in range(words))))
                        args += ["--in", inp]
                    ours, theirs = os.path.join(d, "n%d.bin" % index), os.path.join(d, "w%d.bin" % index)
                    n, w = native(*args, "--out", ours), wine(*args, "--out", theirs)
                    self.assertEqual(n.returncode, 0, n.stderr)
                    self.assertEqual(w.returncode, 0, w.stderr)
                    self.assertEqual(n.stdout.strip(), "result: 1")
                    self.assertEqual(w.stdout.strip(), "result: 1")
                    with open(ours, "rb") as a, open(theirs, "rb") as b:
                        self.assertEqual(a.read(), b.read())


class MisalignedStackUnderWine(unittest.TestCase):
    def test_a_host_that_keeps_only_4_byte_stack_alignment_gets_the_same_frames(self):
        result = subprocess.run([WINE_RUN, os.path.join(WIN32, "misaligned_call.exe"), DLL], capture_output=True,
                                text=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("misaligned calls drew the same frames", result.stdout)


class ConcurrentFramesUnderWine(unittest.TestCase):
    def test_eight_threads_draw_what_the_native_twin_draws(self):
        """The soak: the real DLL drawing from 8 threads at once, each thread's
        buffer checked by vortiga.exe against a single-threaded run, and the
        result against the native twin."""
        rng = random.Random(5)
        with tempfile.TemporaryDirectory() as d:
            for width, height, pitch, kind, repeat in ((640, 480, 640, "rings", 400), (97, 61, 100, "full", 3001)):
                with self.subTest(width=width, height=height):
                    snapshot, inp = os.path.join(d, "snap.bin"), os.path.join(d, "in.bin")
                    with open(snapshot, "wb") as f:
                        f.write(make_snapshot(kind, rng))
                    with open(inp, "wb") as f:
                        f.write(struct.pack("<%dI" % (height * pitch), *(rng.getrandbits(32)
                                                                          for _ in range(height * pitch))))
                    args = ["frame", "--width", str(width), "--height", str(height), "--pitch", str(pitch),
                            "--snapshot", snapshot, "--in", inp, "--repeat", str(repeat)]
                    ours, theirs = os.path.join(d, "n.bin"), os.path.join(d, "w.bin")
                    n = native(*args, "--force", "--out", ours)
                    w = wine(*args, "--threads", "8", "--timing", "--force", "--out", theirs)
                    self.assertEqual(n.returncode, 0, n.stderr)
                    self.assertEqual(w.returncode, 0, w.stderr)
                    self.assertEqual(w.stdout.strip(), "result: 1")
                    self.assertRegex(w.stderr, r"^vortiga: frames %d threads 8 seconds " % (8 * repeat))
                    with open(ours, "rb") as a, open(theirs, "rb") as b:
                        self.assertTrue(a.read() == b.read())


class GoldensUnderWine(unittest.TestCase):
    def test_the_real_dll_draws_every_golden_frame(self):
        cases = goldens.read_cases()
        self.assertGreaterEqual(len(cases), 5)
        with tempfile.TemporaryDirectory() as d:
            for name, width, height, pitch, background, digest in cases:
                with self.subTest(name=name):
                    inp, out = os.path.join(d, name + ".in"), os.path.join(d, name + ".out")
                    with open(inp, "wb") as f:
                        f.write(goldens.frame_bytes(goldens.initial_words(width, height, pitch, background)))
                    result = wine("frame", "--width", str(width), "--height", str(height), "--pitch", str(pitch),
                                  "--snapshot", os.path.join(goldens.HERE, name + ".snap"), "--in", inp,
                                  "--out", out)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    with open(out, "rb") as f:
                        self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest)


class AnalysisCoreUnderWine(unittest.TestCase):
    """The snapshots of the same samples, made by the Windows build of the
    analysis core under Wine and by the native build, are the same bytes."""

    def test_same_samples_give_the_same_snapshots(self):
        cases = [(44100, 2, 60), (48000, 1, 30), (22050, 6, 24), (96000, 2, 60)]
        for rate, channels, fps in cases:
            with self.subTest(rate=rate, channels=channels, fps=fps), tempfile.TemporaryDirectory() as folder:
                samples = os.path.join(folder, "samples.f32")
                with open(samples, "wb") as out:
                    out.write(music_samples(rate, channels, rate // 2))
                results = []
                for program, runner in ((os.path.join(NATIVE, "snapshots_of_samples"), []),
                                        (os.path.join(WIN32, "snapshots_of_samples.exe"), [WINE_RUN])):
                    made = os.path.join(folder, os.path.basename(program) + ".snaps")
                    run = subprocess.run([*runner, program, samples, str(rate), str(channels), str(fps), made],
                                         capture_output=True, text=True, timeout=300)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    with open(made, "rb") as f:
                        results.append(f.read())
                native_bytes, windows_bytes = results
                frames = -(-(rate // 2) * fps // rate)
                self.assertEqual(len(native_bytes), frames * 1540)
                self.assertGreater(len(set(native_bytes[-512:])), 20, "the spectrum is not flat")
                self.assertEqual(hashlib.sha256(windows_bytes).hexdigest(), hashlib.sha256(native_bytes).hexdigest())


def music_samples(rate, channels, frames):
    """Float32 frames with a beat, tones, noise, a few values past full scale and a NaN."""
    rng = random.Random(rate * 7 + channels)
    values = []
    for i in range(frames):
        t = i / rate
        beat = math.exp(-(t % 0.25) * 18) * math.sin(2 * math.pi * 70 * t)
        for c in range(channels):
            tone = 0.3 * math.sin(2 * math.pi * (220 + 110 * c) * t) + 0.05 * (rng.random() - 0.5)
            values.append(0.7 * beat + tone)
    values[100] = 1.5
    values[101] = -3.0
    values[102] = float("nan")
    return struct.pack("<%df" % len(values), *values)


def make_snapshot(kind, rng):
    data = bytearray(1296)
    if kind == "zero":
        return bytes(data)
    if kind == "extreme":
        samples = [(-32768, 32767)[(k // 3) % 2] for k in range(512)]
    else:
        samples = [rng.randint(-32768, 32767) for _ in range(512)]
    struct.pack_into("<512h", data, 4, *samples)
    for i in range(1028, 1296):
        data[i] = rng.getrandbits(8)
    if kind in ("rings", "full"):
        data[1031], data[1288] = rng.randint(100, 255), rng.randint(3, 255)
    if kind == "full":
        data[1031] = data[1040] = data[1288] = data[1295] = 255
    return bytes(data)


if __name__ == "__main__":
    unittest.main()
