// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the man page and the bash, zsh and fish completions of the tool,
// written from its CLI11 tables (cli_tables.h) by the hidden `vortiga man`
// and `vortiga completion SHELL`, which the build runs: what they say is
// what --help says, and a command or option added to the tool is in both
// at the next build.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace vortiga {

// vortiga(1) in roff: every command with its options, values and defaults,
// its examples, the exit statuses, the files the tool reads.
std::string ManPage(const CLI::App& tool);

// The completion script for "bash", "zsh" or "fish": the commands, each
// command's options, the values of options with a fixed set, files where a
// file goes, and the capture sources `vortiga sources` lists at the time.
// Throws HostError for another shell.
std::string Completion(const CLI::App& tool, const std::string& shell);

}  // namespace vortiga
