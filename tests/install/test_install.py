# SPDX-License-Identifier: GPL-2.0-or-later
"""`make install` and `make uninstall`'s script into trees of the test's own: staged under a DESTDIR,
under a PREFIX beside files of others, and for a user under PREFIX=~/.local without root. The
installed tool runs from another folder with the module it finds, and uninstalling leaves the tree
as it was."""
import os
import pwd
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["VORTIGA_SOURCE_DIR"]
NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
WIN32 = os.environ["VORTIGA_WIN32_DIR"]
WEB = os.environ["VORTIGA_WEB_DIR"]
SCRIPT = os.path.join(SOURCE, "scripts", "install")
MULTIARCH = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()

# What a tree must hold once installed, under its prefix.
EXPECTED = ["bin/vortiga", "lib/vortiga/vortiga", "lib/vortiga/Vortiga.so", "lib/vortiga/Vortiga.svp",
            "share/man/man1/vortiga.1", "share/bash-completion/completions/vortiga",
            "share/fish/vendor_completions.d/vortiga.fish", "share/applications/vortiga.desktop",
            "share/metainfo/org.vortiga.Vortiga.metainfo.xml", "share/icons/hicolor/48x48/apps/vortiga.png",
            "share/vortiga/web/index.html", "share/vortiga/web/vortiga.wasm"]


def tree(folder):
    """Every file, link and folder under `folder`, relative to it."""
    found = []
    for path, folders, files in os.walk(folder):
        for name in folders + files:
            found.append(os.path.relpath(os.path.join(path, name), folder))
    return sorted(found)


def clean_env(**changes):
    env = {k: v for k, v in os.environ.items() if not k.startswith("GST_PLUGIN") and k not in ("PREFIX", "DESTDIR")}
    env.update(changes)
    return env


class Install(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        os.chmod(self.dir, 0o755)
        self.addCleanup(shutil.rmtree, self.dir)
        self.elsewhere = os.path.join(self.dir, "elsewhere")
        os.makedirs(self.elsewhere)

    def script(self, action, env, user=None):
        result = subprocess.run([SCRIPT, action, NATIVE, WIN32, WEB], capture_output=True, text=True, env=env,
                                user=user, timeout=120)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def assertInstalledToolWorks(self, root, env=None, user=None):
        """The installed tool, run from another folder by its installed path, draws with its own module."""
        tool = os.path.join(root, "bin", "vortiga")
        version = subprocess.run([tool, "version"], capture_output=True, text=True, cwd=self.elsewhere, env=env,
                                 user=user)
        self.assertEqual(version.returncode, 0, version.stderr)
        self.assertIn("module: " + os.path.join(root, "lib", "vortiga", "Vortiga.so"), version.stdout)
        self.assertIn("(%s)" % os.path.join(root, "lib", "vortiga", "Vortiga.svp"), version.stdout)
        drawn = subprocess.run([tool, "render", "--demo", "--still", "60", "-q", "-o", "still.png", "--force"],
                               capture_output=True, text=True, cwd=self.elsewhere, env=env, user=user)
        self.assertEqual(drawn.returncode, 0, drawn.stderr)
        expected = os.path.join(self.dir, "expected.png")
        subprocess.run([os.path.join(NATIVE, "vortiga"), "render", "--demo", "--still", "60", "-q", "-o", expected,
                        "--force"], check=True)
        with open(os.path.join(self.elsewhere, "still.png"), "rb") as a, open(expected, "rb") as b:
            self.assertEqual(a.read(), b.read(), "the installed tool draws the build's frame")
        for name in EXPECTED:
            path = os.path.join(root, name)
            self.assertTrue(os.path.isfile(path) and not os.path.islink(path), name)

    def test_staged_under_a_destdir_then_removed(self):
        stage = os.path.join(self.dir, "stage")
        os.makedirs(os.path.join(stage, "usr"))
        before = tree(stage)
        env = clean_env(DESTDIR=stage, PREFIX="/usr")
        self.script("install", env)
        root = os.path.join(stage, "usr")
        self.assertInstalledToolWorks(root)
        # The system's layout under /usr: zsh's vendor folder, GStreamer's own plug-in folder.
        for name in ["share/zsh/vendor-completions/_vortiga",
                     "lib/%s/gstreamer-1.0/libgstvortiga.so" % MULTIARCH]:
            self.assertTrue(os.path.isfile(os.path.join(root, name)), name)
        self.script("uninstall", env)
        self.assertEqual(tree(stage), before)

    def test_under_a_prefix_beside_files_of_others(self):
        prefix = os.path.join(self.dir, "local")
        others = ["bin/other", "share/man/man1/other.1", "share/applications/other.desktop"]
        for name in others:
            os.makedirs(os.path.dirname(os.path.join(prefix, name)), exist_ok=True)
            open(os.path.join(prefix, name), "w").close()
        before = tree(prefix)
        env = clean_env(PREFIX=prefix)
        said = self.script("install", env)
        self.assertInstalledToolWorks(prefix)
        self.assertTrue(os.path.isfile(os.path.join(prefix, "share/zsh/site-functions/_vortiga")))
        # man finds the page under the prefix; GStreamer the element when told the folder.
        page = subprocess.run(["man", "-M", os.path.join(prefix, "share", "man"), "-w", "vortiga"],
                              capture_output=True, text=True)
        self.assertEqual(page.stdout.strip(), os.path.join(prefix, "share/man/man1/vortiga.1"), page.stderr)
        plugins = os.path.join(prefix, "lib", MULTIARCH, "gstreamer-1.0")
        self.assertIn("GST_PLUGIN_PATH=" + plugins, said)
        inspect = subprocess.run(["gst-inspect-1.0", "vortiga"], capture_output=True, text=True, timeout=60,
                                 env=clean_env(GST_PLUGIN_PATH=plugins,
                                               GST_REGISTRY=os.path.join(self.dir, "registry.bin")))
        self.assertEqual(inspect.returncode, 0, inspect.stderr)
        self.assertIn('Default: "%s"' % os.path.join(plugins, "Vortiga.so"), inspect.stdout)
        self.script("uninstall", env)
        self.assertEqual(tree(prefix), before)

    def test_for_a_user_without_root(self):
        user = "nobody" if os.geteuid() == 0 else None  # as root, the install runs as a user who is not
        home = os.path.join(self.dir, "home")
        os.makedirs(home)
        if user:
            entry = pwd.getpwnam(user)
            for folder in home, self.elsewhere:
                os.chown(folder, entry.pw_uid, entry.pw_gid)
        prefix = os.path.join(home, ".local")
        env = clean_env(HOME=home, PREFIX=prefix, GST_REGISTRY=os.path.join(home, "registry.bin"))
        self.script("install", env, user=user)
        self.assertInstalledToolWorks(prefix, env=env, user=user)
        # GStreamer finds the element in the user's own plug-in folder, told nothing.
        inspect = subprocess.run(["gst-inspect-1.0", "vortiga"], capture_output=True, text=True, timeout=60,
                                 env=env, user=user)
        self.assertEqual(inspect.returncode, 0, inspect.stderr)
        self.assertIn(os.path.join(home, ".local/share/gstreamer-1.0/plugins/libgstvortiga.so"), inspect.stdout)
        self.script("uninstall", env, user=user)
        leftover = [name for name in tree(home) if not name.startswith("registry.bin")
                    and name not in (".cache", ".local", ".local/share", ".local/share/gstreamer-1.0",
                                     ".local/share/gstreamer-1.0/plugins")
                    and not name.startswith(".cache/")]
        self.assertEqual(leftover, [])
        self.assertEqual(tree(os.path.join(home, ".local/share/gstreamer-1.0/plugins")), [])

    def test_make_install_runs_this_script_with_prefix_and_destdir(self):
        dry = subprocess.run(["make", "-n", "-C", SOURCE, "install", "PREFIX=/opt/v", "DESTDIR=/stage"],
                             capture_output=True, text=True)
        self.assertEqual(dry.returncode, 0, dry.stderr)
        self.assertIn("PREFIX='/opt/v' DESTDIR='/stage' scripts/install install build/native build/win32 build/web",
                      dry.stdout.splitlines())
        default = subprocess.run(["make", "-n", "-C", SOURCE, "uninstall"], capture_output=True, text=True,
                                 env=clean_env())
        self.assertIn("PREFIX='/usr/local' DESTDIR='' scripts/install uninstall build/native build/win32 build/web",
                      default.stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
