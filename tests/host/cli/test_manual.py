# SPDX-License-Identifier: GPL-2.0-or-later
"""The tool's conventions: --version and `version`, an example in every --help, the man page and
the bash, zsh and fish completions, each read against what --help itself says."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

import pefile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "live"))
from live_harness import Servers  # noqa: E402  (a private sound server for `vortiga sources`)

NATIVE = os.environ["VORTIGA_NATIVE_DIR"]
WIN32 = os.environ["VORTIGA_WIN32_DIR"]
VERSION = os.environ["VORTIGA_PROJECT_VERSION"]
TOOL = os.path.join(NATIVE, "vortiga")
MAN_PAGE = os.path.join(NATIVE, "vortiga.1")
COMPLETIONS = os.path.join(NATIVE, "completions")


def run(*args, tool=TOOL, env=None, cwd=None):
    return subprocess.run([tool, *args], capture_output=True, text=True, env=env, cwd=cwd, timeout=60)


def commands():
    """The commands `vortiga --help` lists, in its order."""
    text = run("--help").stdout
    listed = text.split("Subcommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in listed.splitlines() if line.strip()]


def help_options(command):
    """Every option name `vortiga COMMAND --help` lists, and the choices of those with a set."""
    text = run(command, "--help").stdout
    names, choices = [], {}
    for line in text.split("Options:\n", 1)[1].split("\n\n", 1)[0].splitlines():
        match = re.match(r"\s+((?:-{1,2}[\w-]+,?)+)", line)
        if not match:
            continue
        these = match.group(1).split(",")
        names += these
        found = re.search(r":\{([^}]*)\}", line)
        if found:
            for name in these:
                choices[name] = found.group(1).split(",")
    return names, choices


def fixed_file_version(path):
    pe = pefile.PE(path)
    info = pe.VS_FIXEDFILEINFO[0]
    return "%d.%d.%d.%d" % (info.FileVersionMS >> 16, info.FileVersionMS & 0xFFFF,
                            info.FileVersionLS >> 16, info.FileVersionLS & 0xFFFF)


def fields(text):
    return dict(line.split(": ", 1) for line in text.splitlines()[1:])


class Version(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)

    def copy(self, folder, *names, source=NATIVE, to=None):
        os.makedirs(folder, exist_ok=True)
        for name in names:
            shutil.copy(os.path.join(source, name), os.path.join(folder, to or name))

    def test_version_names_the_tool_and_the_modules_build(self):
        # Laid out as installed: the launcher in bin/, the tool proper and both module files in lib/vortiga/.
        bin_dir, lib = os.path.join(self.dir, "bin"), os.path.join(self.dir, "lib", "vortiga")
        self.copy(bin_dir, "vortiga")
        self.copy(lib, "vortiga-tool", to="vortiga")
        self.copy(lib, "Vortiga.so")
        self.copy(lib, "Vortiga.svp", source=WIN32)
        tool = os.path.join(bin_dir, "vortiga")
        flag, command = run("--version", tool=tool, cwd="/"), run("version", tool=tool, cwd="/")
        direct = run("version", tool=os.path.join(lib, "vortiga"), cwd="/")  # the tool proper by itself
        for result in flag, command, direct:
            self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(flag.stdout, command.stdout)
        self.assertEqual(direct.stdout, command.stdout)
        self.assertEqual(flag.stdout.splitlines()[0], "vortiga " + VERSION)
        said = fields(flag.stdout)
        module = os.path.join(lib, "Vortiga.so")
        self.assertEqual(said["module"], module)
        info = fields("\n" + run("info", "--module", module).stdout)
        self.assertEqual(said["displayName"], info["displayName"])
        svp = os.path.join(lib, "Vortiga.svp")
        self.assertEqual(said["fileVersion"], "%s (%s)" % (fixed_file_version(svp), svp))

    def test_the_module_beside_the_tool_comes_first(self):
        # As in a build tree, the tool proper beside the launcher, with an installed layout beside them.
        self.copy(os.path.join(self.dir, "bin"), "vortiga", "vortiga-tool", "Vortiga.so")
        self.copy(os.path.join(self.dir, "lib", "vortiga"), "Vortiga.so")
        self.copy(os.path.join(self.dir, "lib", "vortiga"), "vortiga-tool", to="vortiga")
        said = fields(run("version", tool=os.path.join(self.dir, "bin", "vortiga")).stdout)
        self.assertEqual(said["module"], os.path.join(self.dir, "bin", "Vortiga.so"))

    def test_a_launcher_without_its_tool_says_where_it_looked(self):
        bin_dir = os.path.join(self.dir, "bin")
        self.copy(bin_dir, "vortiga")
        cases = [  # what lies where the tool proper goes, and what the launcher says of it
            ("nothing", None, "No such file or directory"),
            ("a file that is no program", b"not a program\n", "Exec format error"),
        ]
        for name, content, reason in cases:
            with self.subTest(tool=name):
                lib = os.path.join(self.dir, "lib", "vortiga")
                shutil.rmtree(lib, ignore_errors=True)
                if content is not None:
                    os.makedirs(lib)
                    with open(os.path.join(lib, "vortiga"), "wb") as f:
                        f.write(content)
                    os.chmod(os.path.join(lib, "vortiga"), 0o755)
                result = run("version", tool=os.path.join(bin_dir, "vortiga"))
                self.assertEqual((result.returncode, result.stdout), (1, ""), result.stderr)
                self.assertEqual(result.stderr, "vortiga: cannot start the tool (%s, %s): %s\n" % (
                    os.path.join(bin_dir, "vortiga-tool"), os.path.join(bin_dir, "..", "lib", "vortiga", "vortiga"),
                    reason))

    def test_the_version_is_said_whatever_the_module(self):
        svp = os.path.join(WIN32, "Vortiga.svp")
        with open(svp, "rb") as f:
            whole = f.read()
        cut = os.path.join(self.dir, "cut.svp")
        with open(cut, "wb") as f:  # up to the middle of the key before the fixed version
            f.write(whole[:whole.find("VS_VERSION_INFO".encode("utf-16-le")) + 10])
        cases = [  # module, its displayName line starts, its fileVersion line
            (os.path.join(NATIVE, "Vortiga.so"), "Vortiga",
             "unknown: no version block in " + os.path.join(NATIVE, "Vortiga.svp")),
            (svp, "unknown: ", "%s (%s)" % (fixed_file_version(svp), svp)),  # a DLL no native tool loads
            (os.path.join(self.dir, "missing.so"), "unknown: ",
             "unknown: no version block in " + os.path.join(self.dir, "Vortiga.svp")),
            (cut, "unknown: ", "unknown: no version block in " + os.path.join(self.dir, "Vortiga.svp")),
        ]
        for module, name, version in cases:
            with self.subTest(module=os.path.basename(module)):
                result = run("version", "--module", module)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.splitlines()[0], "vortiga " + VERSION)
                said = fields(result.stdout)
                self.assertEqual(said["module"], module)
                self.assertTrue(said["displayName"].startswith(name), said)
                self.assertEqual(said["fileVersion"], version)


class Help(unittest.TestCase):
    def test_every_help_shows_a_runnable_example(self):
        listed = commands()
        self.assertIn("render", listed)
        for command in [None] + listed:
            with self.subTest(command=command):
                text = run(*([command] if command else []), "--help").stdout
                examples = text.split("Examples:\n", 1)[1].splitlines()
                self.assertTrue(examples)
                for line in examples:
                    self.assertRegex(line, r"^  vortiga \S.*  # \S")
                    words = shlex.split(line.split("  # ")[0])
                    if command:
                        self.assertIn(words[1], (command, "--" + command))
                    else:
                        self.assertIn(words[1], listed)


class ManPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        env = dict(os.environ, MANWIDTH="200", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
        cls.rendered = subprocess.run(["man", "--warnings", "-l", MAN_PAGE], capture_output=True, text=True,
                                      env=env, timeout=60)
        # man marks hyphens it may break at; the plain text of each line is what a reader sees.
        cls.text = re.sub(r".\x08", "", cls.rendered.stdout).replace("\u2010", "-").replace("\u2212", "-")

    def section(self, name, following):
        return self.text.split("\n" + name + "\n", 1)[1].split("\n" + following + "\n", 1)[0]

    def test_it_renders_without_a_warning(self):
        self.assertEqual(self.rendered.returncode, 0, self.rendered.stderr)
        self.assertEqual(self.rendered.stderr, "")
        for heading in "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "COMMANDS", "EXIT STATUS", "EXAMPLES", "FILES":
            self.assertIn("\n" + heading + "\n", self.text)

    def test_it_is_what_the_tool_writes_now(self):
        with open(MAN_PAGE) as f:
            self.assertEqual(f.read(), run("man").stdout)

    def test_every_command_and_option_of_help_is_in_it(self):
        listed = commands()
        sections = re.split(r"\n   (\S+)\n", "\n" + self.section("COMMANDS", "EXIT STATUS"))
        by_command = dict(zip(sections[1::2], sections[2::2]))
        self.assertEqual(list(by_command), listed)
        for command in listed:
            names, choices = help_options(command)
            for name in names:
                with self.subTest(command=command, option=name):
                    if name in ("-h", "--help"):
                        self.assertIn("-h, --help", self.section("OPTIONS", "COMMANDS"))
                        continue
                    self.assertRegex(by_command[command], r"(^|\n) {7}(\S+, )*%s\b" % re.escape(name))
                    if name in choices:
                        self.assertIn("|".join(choices[name]), by_command[command])
            examples = run(command, "--help").stdout.split("Examples:\n", 1)[1].splitlines()
            for line in examples:
                self.assertIn(line.split("  # ")[0].strip(), by_command[command])
        self.assertIn("--version", self.section("OPTIONS", "COMMANDS"))

    def test_it_lists_every_exit_status(self):
        statuses = self.section("EXIT STATUS", "EXAMPLES")
        self.assertEqual(re.findall(r"^ {7}(\d+) {2,}\S", statuses, re.M), ["0", "1", "2"])
        # The statuses the tool really ends with, one of each.
        self.assertEqual(run("version").returncode, 0)
        self.assertEqual(run("frame", "--width", "1").returncode, 2)
        with tempfile.TemporaryDirectory() as folder:
            failing = run("render", "--demo", "-o", os.path.join(folder, "x.mp4"), "--duration", "0.1", "-q",
                          env=dict(os.environ, PATH=folder))  # no ffmpeg on the PATH
        self.assertEqual(failing.returncode, 1, failing.stderr)

    def test_it_lists_the_live_windows_keys(self):
        keys = self.section("KEYS", "FILES")
        for key, what in (("space", "pause, play"), ("m", "mute"), ("f  F11", "full screen"), ("q  Esc", "quit")):
            with self.subTest(key=key):
                self.assertRegex(keys, r"\n {7}%s +%s" % (re.escape(key), what))
        self.assertIn("Seek, files and volume are for play", keys)

    def test_no_build_path_is_written_into_it(self):
        with open(MAN_PAGE) as f:
            self.assertNotIn(NATIVE, f.read())


def bash_complete(words, cwd=None, env=None):
    """What bash offers for the last of `words`, through the completion function as bash calls it."""
    script = "source %s\nCOMP_WORDS=(%s)\nCOMP_CWORD=%d\n_vortiga\nprintf '%%s\\n' \"${COMPREPLY[@]}\"\n" % (
        shlex.quote(os.path.join(COMPLETIONS, "vortiga")), " ".join(shlex.quote(w) for w in words),
        len(words) - 1)
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", script], capture_output=True, text=True,
                            cwd=cwd, env=env, timeout=60)
    assert result.returncode == 0, result.stderr
    return sorted(line for line in result.stdout.splitlines() if line)


def fish_complete(line, cwd=None, env=None):
    script = "source %s; complete -C %s" % (shlex.quote(os.path.join(COMPLETIONS, "vortiga.fish")),
                                            shlex.quote(line))
    result = subprocess.run(["fish", "--no-config", "-c", script], capture_output=True, text=True, cwd=cwd,
                            env=env, timeout=60)
    assert result.returncode == 0, result.stderr
    return sorted(entry.split("\t")[0] for entry in result.stdout.splitlines() if entry)


class Completions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.servers = Servers()
        cls.env = dict(cls.servers.env(), PATH=NATIVE + os.pathsep + os.environ["PATH"])
        sources = run("sources", env=cls.env)
        assert sources.returncode == 0, sources.stderr
        cls.sources = sorted(re.match(r"^[* ] (\S+)", line).group(1) for line in sources.stdout.splitlines())
        assert "out.monitor" in cls.sources, sources.stdout

    @classmethod
    def tearDownClass(cls):
        cls.servers.stop()

    def setUp(self):
        self.dir = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.dir)
        for name in "song.flac", "song.mp3":
            open(os.path.join(self.dir, name), "w").close()
        os.mkdir(os.path.join(self.dir, "album"))

    def cases(self):
        """(the words typed, the last one partly, and what must be offered), from --help's own lists."""
        render, render_choices = help_options("render")
        listen, _ = help_options("listen")
        return [
            (["vortiga", ""], sorted(commands() + ["-h", "--help", "--version"])),
            (["vortiga", "--"], ["--help", "--version"]),
            (["vortiga", "re"], ["render"]),
            (["vortiga", "render", "--"], sorted(n for n in render if n.startswith("--"))),
            (["vortiga", "listen", "--"], sorted(n for n in listen if n.startswith("--"))),
            (["vortiga", "render", "--background", ""], sorted(render_choices["--background"])),
            (["vortiga", "render", "--quality", ""], sorted(render_choices["--quality"])),
            (["vortiga", "render", "--quality", "lo"], ["lossless"]),
            (["vortiga", "play", "song.flac", "--background", "k"], ["keep"]),
            (["vortiga", "listen", "--source", ""], self.sources),
            (["vortiga", "listen", "--source", "out."], [s for s in self.sources if s.startswith("out.")]),
            (["vortiga", "render", "song.flac", "-o", "song.m"], ["song.mp3"]),
            (["vortiga", "render", "song.f"], ["song.flac"]),
            (["vortiga", "play", "al"], ["album"]),
            (["vortiga", "frame", "--width", ""], []),
        ]

    def test_bash_offers_commands_options_and_values(self):
        for words, expected in self.cases():
            with self.subTest(words=words):
                self.assertEqual(bash_complete(words, cwd=self.dir, env=self.env), expected)

    def test_fish_offers_commands_options_and_values(self):
        for words, expected in self.cases():
            if words[-1] == "" and words[-2] == "--width":
                continue  # fish offers nothing there, but it says nothing either: no case to tell
            with self.subTest(words=words):
                got = fish_complete(" ".join(words), cwd=self.dir, env=self.env)
                if words == ["vortiga", ""]:
                    expected = sorted(commands())  # fish offers options once a dash is typed
                if words[-1] == "al":
                    expected = ["album/"]
                self.assertEqual(got, expected)

    def test_zsh_reads_its_script_and_knows_every_option(self):
        script = os.path.join(COMPLETIONS, "_vortiga")
        syntax = subprocess.run(["zsh", "-n", script], capture_output=True, text=True, timeout=60)
        self.assertEqual(syntax.returncode, 0, syntax.stderr)
        with open(script) as f:
            text = f.read()
        cases = "\n" + text.split("  case $command in\n", 1)[1]
        for command in commands():
            block = cases.split("\n    %s)\n" % command, 1)[1].split(" ;;\n", 1)[0]
            names, choices = help_options(command)
            for name in names:
                with self.subTest(command=command, option=name):
                    self.assertRegex(block, r"['{,]%s[\[,}]" % re.escape(name))
                    if name in choices:
                        self.assertIn("(%s)" % " ".join(choices[name]), block)


if __name__ == "__main__":
    unittest.main()
