# SPDX-License-Identifier: GPL-2.0-or-later
"""`make install` and `make uninstall`'s script, into a home of the test's
own: afterwards GStreamer finds the element by itself, with no
GST_PLUGIN_PATH, and it draws with the module installed beside it."""
import os
import subprocess
import tempfile
import unittest

from gst_fixtures import NATIVE, SYSTEM_PLUGINS

SCRIPT = os.path.join(os.environ["VORTIGA_SOURCE_DIR"], "scripts", "install-gstreamer")


class Install(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.TemporaryDirectory()
        self.addCleanup(self.home.cleanup)
        # GStreamer as a user meets it: the user's plug-in folder and the system's, nothing else.
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith("GST_PLUGIN") and k not in ("XDG_DATA_HOME", "PREFIX")}
        self.env["HOME"] = self.home.name
        self.env["GST_REGISTRY"] = os.path.join(self.home.name, "registry.bin")
        self.folder = os.path.join(self.home.name, ".local", "share", "gstreamer-1.0", "plugins")

    def script(self, action, **env):
        result = subprocess.run([SCRIPT, action, NATIVE], capture_output=True, text=True,
                                env={**self.env, **env})
        self.assertEqual(result.returncode, 0, result.stderr)
        return result.stdout

    def gst(self, *command):
        return subprocess.run(command, capture_output=True, text=True, env=self.env, timeout=60)

    def test_install_for_the_user_then_uninstall(self):
        self.assertIn(self.folder, self.script("install"))
        self.assertEqual(sorted(os.listdir(self.folder)), ["Vortiga.so", "libgstvortiga.so"])
        self.assertFalse(os.path.islink(os.path.join(self.folder, "Vortiga.so")), "a copy, not a link into the build")

        inspect = self.gst("gst-inspect-1.0", "vortiga")
        self.assertEqual(inspect.returncode, 0, inspect.stderr)
        self.assertIn(os.path.join(self.folder, "libgstvortiga.so"), inspect.stdout)
        self.assertIn(f'Default: "{os.path.join(self.folder, "Vortiga.so")}"', inspect.stdout)
        drawn = self.gst("gst-launch-1.0", "-q", "audiotestsrc", "num-buffers=10", "!", "vortiga", "!",
                         "video/x-raw,width=64,height=48", "!", "fakesink")
        self.assertEqual(drawn.returncode, 0, drawn.stderr)

        self.script("uninstall")
        self.assertEqual(os.listdir(self.folder), [])
        gone = self.gst("gst-inspect-1.0", "vortiga")
        self.assertNotEqual(gone.returncode, 0)
        self.assertIn("No such element or plugin 'vortiga'", gone.stdout + gone.stderr)

    def test_install_under_a_prefix(self):
        prefix = os.path.join(self.home.name, "usr")
        said = self.script("install", PREFIX=prefix)
        # Beside the system's own plug-ins when the prefix is the system's.
        system_layout = os.path.join(prefix, os.path.relpath(SYSTEM_PLUGINS, "/usr"))
        self.assertEqual(sorted(os.listdir(system_layout)), ["Vortiga.so", "libgstvortiga.so"])
        self.assertIn(f"GST_PLUGIN_PATH={system_layout}", said)
        self.script("uninstall", PREFIX=prefix)
        self.assertEqual(os.listdir(system_layout), [])


if __name__ == "__main__":
    unittest.main()
