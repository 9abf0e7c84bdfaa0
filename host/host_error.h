// SPDX-License-Identifier: GPL-2.0-or-later
// host: the two kinds of failure the tool reports, each as one line on
// stderr, and the exit status each maps to (host/cli/main.cpp):
// - HostError, bad usage or bad input, found before the work begins: an
//   option out of range, an unreadable input, an output the rules refuse
//   (exit status 2; AudioError, a damaged sound file, counts as one);
// - RunError, a failure while running, whatever output it happens on: a
//   full disk or another write error, ffmpeg failing, a signal (exit status 1).
// Errors of the file system are told apart in one place, by their errno:
// see ThrowFileError in host/io/output_file.cpp.
#pragma once

#include <stdexcept>

namespace vortiga {

struct HostError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vortiga
