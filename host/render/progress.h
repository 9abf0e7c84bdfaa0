// host: the progress bar a render draws on stderr when stderr is a terminal:
// percent done, frames per second and the time left, redrawn a few times a second.
#pragma once

#include <chrono>
#include <cstdint>

namespace vortiga {

struct Progress {
  bool shown = false;  // stderr is a terminal and --quiet was not given
  std::int64_t total = 0;
  std::chrono::steady_clock::time_point start, lastDrawn;
};

Progress StartProgress(std::int64_t total, bool quiet);

void ShowProgress(Progress& progress, std::int64_t done);

// Clears the bar, leaving the line free for the summary or an error.
void EndProgress(const Progress& progress);

double SecondsSince(const Progress& progress);

}  // namespace vortiga
