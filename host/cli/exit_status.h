// SPDX-License-Identifier: GPL-2.0-or-later
// host/cli: the tool's exit statuses, with what each means: main returns
// them, the man page lists them.
#pragma once

namespace vortiga {

constexpr int kSuccess = 0;
constexpr int kRunFailure = 1;         // RunError, out of memory, a signal
constexpr int kUsageOrInputError = 2;  // HostError, AudioError, a bad command line

struct ExitStatus {
  int status;
  const char* meaning;
};

inline constexpr ExitStatus kExitStatuses[] = {
    {kSuccess, "The command did what it was asked."},
    {kRunFailure,
     "A failure while running: no ffmpeg on the PATH or ffmpeg failing, the sound server or a source going "
     "away, a full disk or another write error, not enough memory, an internal error, or a signal that ends "
     "the tool (SIGINT, "
     "SIGTERM, SIGHUP, SIGQUIT and the others whose default would end it). Its temporary files are removed "
     "and an output's name is left as it was."},
    {kUsageOrInputError,
     "Bad usage or input, found before any work is done: an unknown command or option, a value out of "
     "range, a module or sound file that does not load, a time past the end of the sound, an output the "
     "rules refuse."},
};

}  // namespace vortiga
