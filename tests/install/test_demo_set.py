# SPDX-License-Identifier: GPL-2.0-or-later
"""`make demo` on the demo's packages alone: the demo's build (make demo-build) in folders of the
test's own, then every file it compiled against, linked or ran, every library its programs load and
every program the demo runs is traced to its Debian package, which must be in
`scripts/install-deps demo`'s set or among what that set depends on (or one every Debian system has). The demo's set is a strict part
of make test's and brings none of the test set's browsers, hosts, SDKs or tools."""
import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["VORTIGA_SOURCE_DIR"]
DEPS = os.path.join(SOURCE, "scripts", "install-deps")
NATIVE_ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True).stdout.strip()
# What only make test needs; a demo set that brings any of them, even through a dependency, is not
# the small set it is meant to be.
TEST_ONLY = {
    "browsers and the page's compiler": ["chromium", "firefox-esr", "emscripten", "nodejs"],
    "test and benchmark libraries": ["libgtest-dev", "libgmock-dev", "libbenchmark-dev", "python3-pefile"],
    "sanitizers and fuzzing": ["clang", "libfuzzer-14-dev"],
    "GStreamer": ["libgstreamer1.0-dev", "gstreamer1.0-tools", "gstreamer1.0-plugins-good",
                  "gstreamer1.0-plugins-bad", "gstreamer1.0-plugins-ugly", "gstreamer1.0-libav"],
    "OBS Studio": ["libobs-dev", "obs-studio"],
    "Kodi": ["kodi-addons-dev", "kodi"],
    "VLC": ["libvlccore-dev", "vlc-bin", "vlc-plugin-visualization"],
    "the test machine's servers": ["xvfb", "pulseaudio", "pipewire-pulse"],
    "packaging": ["debhelper", "lintian"],
}
# Where the build's own files are, which no package owns.
OURS = [SOURCE, tempfile.gettempdir()]


def base_system():
    """The packages every Debian system has: the essential ones and those of priority required."""
    found = subprocess.run(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Essential} ${Priority}\\n"],
                           capture_output=True, text=True, check=True).stdout
    return {package_name(line.split()[0]) for line in found.splitlines()
            if len(line.split()) == 3 and ("yes" in line.split()[1:2] or line.split()[2] == "required")}


def listed(name):
    return subprocess.run([DEPS, "--list", name], capture_output=True, text=True, check=True).stdout.split()


def package_name(name):
    """One spelling for a package: the native architecture's without its suffix."""
    return name[: -len(":" + NATIVE_ARCH)] if name.endswith(":" + NATIVE_ARCH) else name


def closure(packages):
    """The packages and everything they depend on, as apt-get install --no-install-recommends sees it
    (alternatives all counted, virtual packages with their providers)."""
    found = subprocess.run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests",
                            "--no-conflicts", "--no-breaks", "--no-replaces", "--no-enhances", *packages],
                           capture_output=True, text=True, check=True).stdout
    names = set()
    for line in found.splitlines():
        words = line.split()
        if not words:
            continue
        name = words[-1] if line.startswith(" ") else words[0]
        names.add(package_name(name.strip("<>")))
    return names


def owners(paths):
    """The package owning each path (looked up as it is and as its real path, /lib and /usr/lib
    being one folder on a merged /usr), or None."""
    def spellings(path):
        real = os.path.realpath(path)
        for p in (path, real):
            yield p
            yield p[4:] if p.startswith("/usr/") else "/usr" + p
    candidates = {path: list(dict.fromkeys(spellings(path))) for path in paths}
    every = sorted({s for c in candidates.values() for s in c})
    table = {}
    for start in range(0, len(every), 500):
        found = subprocess.run(["dpkg", "-S", *every[start:start + 500]], capture_output=True, text=True).stdout
        for line in found.splitlines():
            if line.startswith("diversion by") or ": " not in line:
                continue
            names, path = line.split(": ", 1)
            table.setdefault(path, package_name(names.split(",")[0].strip()))
    return {path: next((table[s] for s in candidates[path] if s in table), None) for path in paths}


def ldd(binary):
    out = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True).stdout
    return re.findall(r"(/\S+) \(0x", out)


class DemoSet(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.demo, cls.test = listed("demo"), listed("test")
        cls.demo_closure = closure(cls.demo)
        cls.base = base_system()
        cls.scratch = tempfile.mkdtemp(prefix="vortiga-demo-set-")
        cls.native, cls.win32 = os.path.join(cls.scratch, "native"), os.path.join(cls.scratch, "win32")
        built = subprocess.run(["make", "-C", SOURCE, "demo-build", "NATIVE=" + cls.native, "WIN32=" + cls.win32],
                               capture_output=True, text=True, timeout=1500)
        if built.returncode != 0:
            shutil.rmtree(cls.scratch)
            raise AssertionError("make demo-build failed:\n" + built.stdout[-4000:] + built.stderr[-4000:])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def used_files(self):
        """Every file outside the source and the build that the demo's build compiled against or linked
        (the compiler's dependency files, the link lines), the libraries its programs load, the
        compilers and tools it ran, and the programs scripts/demo runs."""
        used = set()
        for tree in (self.native, self.win32):
            for depfile in glob.glob(os.path.join(tree, "**", "*.d"), recursive=True):
                with open(depfile) as f:
                    used.update(w for w in f.read().replace("\\\n", " ").split() if w.startswith("/"))
            for link in glob.glob(os.path.join(tree, "**", "link.txt"), recursive=True):
                with open(link) as f:
                    used.update(w for w in f.read().split() if w.startswith("/"))
            with open(os.path.join(tree, "CMakeCache.txt")) as f:
                tools = re.findall(r"^(?:CMAKE_(?:C|CXX|RC)_COMPILER|CMAKE_AR|CMAKE_LINKER|CMAKE_RANLIB|"
                                   r"PKG_CONFIG_EXECUTABLE|CMAKE_COMMAND|CMAKE_MAKE_PROGRAM):\w+=(/\S+)$", f.read(), re.M)
            used.update(tools)
        for binary in (os.path.join(self.native, name) for name in ("vortiga", "vortiga-tool", "Vortiga.so")):
            used.update(ldd(binary))
        for program in ("ffmpeg", "wine", "wineboot", "cmp"):
            used.add(shutil.which(program) or "/nonexistent/" + program)
        return {os.path.normpath(p) for p in used if not any(p.startswith(o + "/") for o in OURS)}

    def test_the_demo_build_makes_only_what_the_demo_runs(self):
        for path in ("vortiga", "vortiga-tool", "Vortiga.so"):
            self.assertTrue(os.path.isfile(os.path.join(self.native, path)), path)
        for path in ("vortiga.exe", "Vortiga.svp"):
            self.assertTrue(os.path.isfile(os.path.join(self.win32, path)), path)
        # No host plug-in, test or benchmark was configured: their SDKs are not in the demo's set.
        for folder in ("gstreamer", "obs", "tests", "bench"):
            self.assertFalse(os.path.exists(os.path.join(self.native, folder)), folder)

    def test_every_file_the_demo_uses_comes_from_the_demo_set(self):
        used = self.used_files()
        self.assertTrue(any("SDL2" in p for p in used) and any("mingw" in p for p in used),
                        "the trace found neither SDL2's nor MinGW's files: %s" % sorted(used)[:20])
        owned = owners(sorted(used))
        self.assertEqual(sorted(p for p, package in owned.items() if package is None), [],
                         "files from no Debian package")
        outside = sorted("%s (%s)" % (p, package) for p, package in owned.items()
                         if package is not None and package not in self.demo_closure | self.base)
        self.assertEqual(outside, [], "the demo uses packages that scripts/install-deps demo does not bring")

    def test_the_demo_set_is_a_strict_part_of_the_test_set(self):
        self.assertEqual(len(set(self.demo)), len(self.demo), "a package listed twice")
        self.assertLess(set(self.demo), set(self.test))
        for group, packages in TEST_ONLY.items():
            with self.subTest(group=group):
                self.assertEqual([p for p in packages if p in self.demo_closure], [])
                self.assertEqual([p for p in packages if p not in self.test and p != "nodejs"], [])
        self.assertLess(len(self.demo_closure), len(closure(self.test)))


if __name__ == "__main__":
    unittest.main()
