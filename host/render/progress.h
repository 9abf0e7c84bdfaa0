// SPDX-License-Identifier: GPL-2.0-or-later
// host: a render's progress on stderr. On a terminal, a bar with percent
// done, frames per second and the time left, redrawn a few times a second;
// elsewhere (a log, a pipe, CI) a plain line every few seconds, so a long
// render shows it is alive without filling the log. Short renders print
// nothing off a terminal.
#pragma once

#include <chrono>
#include <cstdint>

namespace vortiga {

enum class ProgressStyle { None, Bar, Lines };

struct Progress {
  ProgressStyle style = ProgressStyle::None;
  std::int64_t total = 0;
  std::chrono::steady_clock::time_point start, lastDrawn;
  std::chrono::duration<double> lineEvery{5.0};  // VORTIGA_PROGRESS_SECONDS sets it, for tests
};

Progress StartProgress(std::int64_t total, bool quiet);

void ShowProgress(Progress& progress, std::int64_t done);

// Clears the bar, leaving the line free for the summary or an error.
void EndProgress(const Progress& progress);

double SecondsSince(const Progress& progress);

}  // namespace vortiga
