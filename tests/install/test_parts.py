# SPDX-License-Identifier: GPL-2.0-or-later
"""The native tree's optional parts, configured in folders of the test's own with one part's
package hidden from CMake (CMAKE_DISABLE_FIND_PACKAGE_<name>, as if it were not installed): by
default the part is left out with a warning naming what is missing and the configure goes on;
with VORTIGA_REQUIRE_PARTS=ON (make test's) the configure stops naming the part's option; a part
turned off is not looked for at all."""
import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ["VORTIGA_SOURCE_DIR"]
KISSFFT = os.path.join(SOURCE, "build", "third_party", "kissfft")
# Each part found through a CMake package, and that package.
PARTS = [("OBS", "libobs"), ("TESTS", "GTest"), ("BENCH", "benchmark")]


def configure(*options):
    with tempfile.TemporaryDirectory(prefix="vortiga-parts-") as tree:
        done = subprocess.run(["cmake", "-S", SOURCE, "-B", tree, "-DCMAKE_BUILD_TYPE=Release",
                               "-DVORTIGA_KISSFFT_DIR=" + KISSFFT, *options],
                              capture_output=True, text=True, timeout=600)
        # CMake wraps its messages' lines; the words are compared.
        done.stdout, done.stderr = " ".join(done.stdout.split()), " ".join(done.stderr.split())
        made = {folder: os.path.isdir(os.path.join(tree, folder)) for folder in ("obs", "tests", "bench")}
        return done, made


class Parts(unittest.TestCase):
    def test_a_part_without_its_package(self):
        for part, package in PARTS:
            hidden = "-DCMAKE_DISABLE_FIND_PACKAGE_%s=ON" % package
            folder = part.lower()
            with self.subTest(part=part, required=False):
                done, made = configure(hidden)
                self.assertEqual(done.returncode, 0, done.stderr[-3000:])
                self.assertIn("left out: missing %s" % package, done.stderr)
                self.assertFalse(made[folder])
                # The other parts are still there.
                self.assertTrue(all(made[f] for f in made if f != folder), made)
            with self.subTest(part=part, required=True):
                done, made = configure(hidden, "-DVORTIGA_REQUIRE_PARTS=ON")
                self.assertNotEqual(done.returncode, 0, done.stdout[-3000:])
                self.assertIn("(VORTIGA_BUILD_%s) cannot be built: missing %s" % (part, package), done.stderr)

    def test_a_part_turned_off_is_not_required(self):
        done, made = configure("-DCMAKE_DISABLE_FIND_PACKAGE_libobs=ON", "-DVORTIGA_BUILD_OBS=OFF",
                               "-DVORTIGA_REQUIRE_PARTS=ON")
        self.assertEqual(done.returncode, 0, done.stderr[-3000:])
        self.assertIn("left out (VORTIGA_BUILD_OBS=OFF)", done.stdout)
        self.assertEqual(made, {"obs": False, "tests": True, "bench": True})


if __name__ == "__main__":
    unittest.main()
