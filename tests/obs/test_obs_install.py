# SPDX-License-Identifier: GPL-2.0-or-later
"""scripts/install-obs: for the user, the plug-in lands where OBS Studio looks
in the user's configuration folder, OBS finds and loads it there, and its
source draws with the module installed beside it by default; with PREFIX and
DESTDIR, OBS's own layout under them; uninstalling takes every file away."""
import os
import shutil
import subprocess
import tempfile
import unittest

import obs_fixtures as fx

SCRIPT = os.path.join(os.environ["VORTIGA_SOURCE_DIR"], "scripts", "install-obs")


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, names in os.walk(top) for f in names)


class ObsInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb = fx.Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.xvfb.stop()

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="vortiga-obs-install-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def script(self, action, **env):
        environment = {k: v for k, v in os.environ.items() if k not in ("PREFIX", "DESTDIR")}
        environment.update(env)
        return subprocess.run([SCRIPT, action, fx.NATIVE], env=environment, capture_output=True, text=True,
                              check=True).stdout

    def test_per_user_install_is_found_by_obs_and_uninstalled(self):
        home = os.path.join(self.dir, "home")
        config = os.path.join(home, ".config")
        self.script("install", HOME=home, XDG_CONFIG_HOME=config)
        own = os.path.join(config, "obs-studio", "plugins", "vortiga")
        self.assertEqual(files_under(own), ["bin/64bit/vortiga.so", "data/Vortiga.so", "data/locale/en-US.ini"])
        self.assertFalse(os.path.islink(os.path.join(own, "data", "Vortiga.so")))

        work = os.path.join(self.dir, "find")
        fx.run("find", work, self.xvfb, env={"HOME": home, "XDG_CONFIG_HOME": config})
        facts = fx.read_text(os.path.join(work, "facts.txt")).splitlines()
        self.assertIn("found %s/bin/64bit/vortiga.so %s/data" % (own, own), facts)
        self.assertIn("loaded", facts)
        self.assertIn("default module %s/data/Vortiga.so" % own, facts)

        # Another plug-in of the user's stays, with the folders above it.
        other = os.path.join(config, "obs-studio", "plugins", "other", "bin", "64bit", "other.so")
        os.makedirs(os.path.dirname(other))
        open(other, "w").close()
        self.script("uninstall", HOME=home, XDG_CONFIG_HOME=config)
        self.assertFalse(os.path.exists(own))
        self.assertEqual(files_under(home), [os.path.relpath(other, home)])
        os.remove(other)
        self.script("install", HOME=home, XDG_CONFIG_HOME=config)
        self.script("uninstall", HOME=home, XDG_CONFIG_HOME=config)
        self.assertFalse(os.path.exists(own))

    def test_prefix_install_under_destdir(self):
        stage = os.path.join(self.dir, "stage")
        multiarch = subprocess.run(["gcc", "-print-multiarch"], capture_output=True, text=True).stdout.strip()
        self.script("install", PREFIX="/usr", DESTDIR=stage)
        expected = sorted([os.path.join("usr/lib", multiarch, "obs-plugins/vortiga.so"),
                           "usr/share/obs/obs-plugins/vortiga/Vortiga.so",
                           "usr/share/obs/obs-plugins/vortiga/locale/en-US.ini"])
        self.assertEqual(files_under(stage), expected)
        self.script("uninstall", PREFIX="/usr", DESTDIR=stage)
        self.assertEqual(files_under(stage), [])
        self.assertFalse(os.path.exists(os.path.join(stage, "usr/share/obs/obs-plugins/vortiga")))

    def test_refuses_without_a_build(self):
        done = subprocess.run([SCRIPT, "install", os.path.join(self.dir, "no-build")], capture_output=True,
                              text=True, env=dict(os.environ, XDG_CONFIG_HOME=os.path.join(self.dir, "c")))
        self.assertEqual(done.returncode, 1)
        self.assertIn("is not built; run make build", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "c", "obs-studio")))


if __name__ == "__main__":
    unittest.main()
