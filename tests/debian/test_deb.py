# SPDX-License-Identifier: GPL-2.0-or-later
"""`make deb`'s packages on this machine: built with debhelper, lintian clean, installed with
apt-get as a user installs them, the installed commands and the GStreamer element run from the
system's own folders, then purged, leaving the system's folders as they were."""
import glob
import hashlib
import os
import subprocess
import tempfile
import time
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import system_folders  # noqa: E402

SOURCE = os.environ["VORTIGA_SOURCE_DIR"]
OUT = os.environ["VORTIGA_DEB_DIR"]
PACKAGES = ["vortiga", "gstreamer1.0-vortiga", "obs-vortiga", "kodi-visualization-vortiga",
            "audacious-vortiga", "vlc-plugin-vortiga"]
MULTIARCH = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
# The folders the packages put files in, and those the system's triggers rewrite for them.
WATCHED = ["/usr/bin", "/usr/lib/vortiga", "/usr/lib/%s/gstreamer-1.0" % MULTIARCH, "/usr/share/man/man1",
           "/usr/share/applications", "/usr/share/icons/hicolor", "/usr/share/metainfo",
           "/usr/share/bash-completion/completions", "/usr/share/zsh/vendor-completions",
           "/usr/share/fish/vendor_completions.d", "/usr/share/doc", "/usr/lib/%s/obs-plugins" % MULTIARCH,
           "/usr/share/obs", "/usr/lib/%s/kodi/addons" % MULTIARCH, "/usr/share/kodi/addons",
           "/usr/lib/%s/audacious" % MULTIARCH, "/usr/lib/%s/vlc/plugins" % MULTIARCH]
# gtk-update-icon-cache writes the theme's cache anew, its bytes stamped with the folders' times;
# VLC's package regenerates its plug-in cache, which records the plug-ins' times.
REWRITTEN = {"/usr/share/icons/hicolor/icon-theme.cache", "/usr/lib/%s/vlc/plugins/plugins.dat" % MULTIARCH}
# The system as a user has it: no build folder on the PATH, no plug-in path of the project's.
ENV = {"PATH": "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL": "C.UTF-8",
       "DEBIAN_FRONTEND": "noninteractive"}


def state():
    """Every file, link and folder in the watched folders, with a digest of each file's bytes."""
    found = {}
    for top in WATCHED:
        for path, folders, files in os.walk(top):
            for name in folders:
                found[os.path.join(path, name)] = "folder"
            for name in files:
                full = os.path.join(path, name)
                if full in REWRITTEN or os.path.islink(full):
                    found[full] = "link" if os.path.islink(full) else "file"
                    continue
                with open(full, "rb") as f:
                    found[full] = hashlib.sha256(f.read()).hexdigest()
    return found


def audacious_registry(folder):
    """The plug-ins the system's Audacious registers on a first start with a configuration of its own."""
    config = os.path.join(folder, "config")
    player = subprocess.Popen(["audacious", "-H"], env=dict(ENV, HOME=folder, XDG_CONFIG_HOME=config),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(2)
    player.terminate()  # Audacious quits on SIGTERM, writing its registry
    player.wait(30)
    with open(os.path.join(config, "audacious", "plugin-registry")) as f:
        return f.read()


def run(*command, **kwargs):
    return subprocess.run(list(command), capture_output=True, text=True, env=kwargs.pop("env", ENV), **kwargs)


def apt(*args):
    return run("flock", "/tmp/apt.lock", "apt-get", "-y", "-q", *args, timeout=600)


@unittest.skipUnless(os.geteuid() == 0,
                     "NOT RUN: installing Debian packages needs root (CI runs as root); run `make deb` and "
                     "this test as root")
class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        system_folders.own()
        installed = [p for p in PACKAGES if run("dpkg-query", "-W", "-f=${db:Status-Status}", p).stdout == "installed"]
        if installed:
            raise AssertionError("already installed on this machine, so the test would remove a user's "
                                 "packages: %s (apt-get purge them first)" % " ".join(installed))
        built = subprocess.run([os.path.join(SOURCE, "scripts", "build-deb"), OUT], capture_output=True, text=True,
                               timeout=1500)
        if built.returncode != 0:
            raise AssertionError("make deb failed:\n" + built.stdout[-4000:] + built.stderr[-4000:])
        cls.debs = {p: glob.glob(os.path.join(OUT, "%s_*.deb" % p)) for p in PACKAGES}
        cls.changes = glob.glob(os.path.join(OUT, "*.changes"))

    def test_install_run_and_purge(self):
        for package, files in self.debs.items():
            self.assertEqual(len(files), 1, package)
        before = state()
        installed = apt("install", "--no-install-recommends", *[files[0] for files in self.debs.values()])
        self.addCleanup(apt, "purge", *PACKAGES)
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        owned = run("dpkg", "-L", *PACKAGES).stdout.split()
        self.assertIn("/usr/lib/vortiga/Vortiga.svp", owned)
        self.assertIn("/usr/lib/vortiga/vortiga", owned)  # the tool proper, which /usr/bin/vortiga becomes

        with tempfile.TemporaryDirectory() as folder:
            # The installed commands from any folder, found on the PATH, drawing with the installed module.
            version = run("vortiga", "version", cwd=folder)
            self.assertEqual(version.returncode, 0, version.stderr)
            self.assertIn("module: /usr/lib/vortiga/Vortiga.so", version.stdout)
            self.assertIn("(/usr/lib/vortiga/Vortiga.svp)", version.stdout)
            for args in (["--still", "100", "-o", "still.png"], ["--duration", "2", "-o", "demo.mp4"]):
                with self.subTest(render=args):
                    drawn = run("vortiga", "render", "--demo", "-q", *args, cwd=folder, timeout=120)
                    self.assertEqual(drawn.returncode, 0, drawn.stderr)
                    self.assertGreater(os.path.getsize(os.path.join(folder, args[-1])), 0)
            inspect = run("gst-inspect-1.0", "vortiga", timeout=60,
                          env=dict(ENV, GST_REGISTRY=os.path.join(folder, "registry.bin")))
            self.assertEqual(inspect.returncode, 0, inspect.stderr)
            # /lib is /usr/lib on a merged-/usr system; GStreamer may name either.
            filename = [line.split()[-1] for line in inspect.stdout.splitlines() if "Filename" in line]
            self.assertEqual([os.path.realpath(f) for f in filename],
                             [os.path.realpath("/usr/lib/%s/gstreamer-1.0/libgstvortiga.so" % MULTIARCH)])
            drawn = run("gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=10", "!", "vortiga", "!",
                        "video/x-raw,width=64,height=48", "!", "fakesink", timeout=60,
                        env=dict(ENV, GST_REGISTRY=os.path.join(folder, "registry.bin")))
            self.assertEqual(drawn.returncode, 0, drawn.stderr)
            # Debian's Audacious finds the visualizations and the tap in its own plug-in folder.
            registry = audacious_registry(folder)
            for plugin in ("Visualization/vortiga.so", "Visualization/vortiga-gtk.so", "Effect/vortiga-tap.so"):
                self.assertIn("/usr/lib/%s/audacious/%s" % (MULTIARCH, plugin), registry)
            self.assertIn("name Vortiga sound tap", registry)
            # VLC lists the visualization from its own folder, through the cache its trigger regenerated.
            as_nobody = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
            listed = run(*as_nobody, "cvlc", "--list", cwd="/", timeout=60, env=dict(ENV, HOME="/tmp"))
            self.assertRegex(listed.stdout, r"(?m)^\s*vortiga\s+Vortiga\s*$", listed.stderr)
        # The Kodi add-on where Debian's Kodi reads its own: the description and
        # resources in share, the library it names with the module beside it in lib.
        kodi_share = "/usr/share/kodi/addons/visualization.vortiga"
        kodi_lib = "/usr/lib/%s/kodi/addons/visualization.vortiga" % MULTIARCH
        with open(os.path.join(kodi_share, "addon.xml")) as f:
            library = f.read().split('library_linux="')[1].split('"')[0]
        for path in (os.path.join(kodi_lib, library), os.path.join(kodi_lib, "Vortiga.so"),
                     os.path.join(kodi_share, "resources", "settings.xml")):
            self.assertIn(path, owned)
        page = run("man", "-w", "vortiga")
        self.assertEqual(page.stdout.strip(), "/usr/share/man/man1/vortiga.1.gz", page.stderr)
        entry = run("desktop-file-validate", "/usr/share/applications/vortiga.desktop")
        self.assertEqual(entry.returncode, 0, entry.stdout)

        purged = apt("purge", *PACKAGES)
        self.assertEqual(purged.returncode, 0, purged.stdout + purged.stderr)
        # Every file they owned is gone (their folders are the watched ones, compared below).
        self.assertEqual([path for path in owned if os.path.lexists(path) and not os.path.isdir(path)], [])
        after = state()
        self.assertEqual({k: v for k, v in after.items() if before.get(k) != v},
                         {k: v for k, v in before.items() if after.get(k) != v})

    def test_lintian_finds_nothing_at_its_default_level(self):
        self.assertEqual(len(self.changes), 1)
        checked = run("lintian", "--no-tag-display-limit", self.changes[0], timeout=600)
        findings = [line for line in checked.stdout.splitlines() if line[:2] in ("E:", "W:")]
        self.assertEqual(findings, [], checked.stdout)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_each_package_needs_only_its_own_libraries(self):
        # The element's package carries the module beside it, and nothing of the tool's.
        depends = {p: run("dpkg-deb", "-f", self.debs[p][0], "Depends").stdout for p in PACKAGES}
        self.assertNotIn("vortiga", depends["gstreamer1.0-vortiga"])
        for library in "libavformat", "libSDL2", "libsdl2", "libpulse", "libsndfile":
            self.assertNotIn(library, depends["gstreamer1.0-vortiga"])
        self.assertNotIn("gstreamer", depends["vortiga"])
        contents = run("dpkg-deb", "-c", self.debs["gstreamer1.0-vortiga"][0]).stdout
        self.assertIn("./usr/lib/%s/gstreamer-1.0/Vortiga.so" % MULTIARCH, contents)


if __name__ == "__main__":
    unittest.main()
