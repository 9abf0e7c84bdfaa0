// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/render/progress.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/platform/files.h"

namespace vortiga {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBarWidth = 30;

// Hours show only when there are any: 65 gives 1:05, and 3725 gives 1:02:05.
std::string ClockText(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

Progress StartProgress(std::int64_t total, bool quiet) {
  Progress progress;
  // Quiet leaves the style at None, which makes ShowProgress and EndProgress return at once.
  if (!quiet) progress.style = IsTerminal(kStandardError) ? ProgressStyle::Bar : ProgressStyle::Lines;
  if (const char* every = std::getenv("VORTIGA_PROGRESS_SECONDS")) {
    // strtod gives 0 for text that is no number, so such a value leaves the default interval in
    // place.
    const double seconds = std::strtod(every, nullptr);
    if (seconds > 0) progress.lineEvery = std::chrono::duration<double>(seconds);
  }
  progress.total = total;
  // Counting from the start, not from zero, holds the first plain line back for a full interval.
  progress.start = progress.lastDrawn = Clock::now();
  return progress;
}

double SecondsSince(const Progress& progress) {
  return std::chrono::duration<double>(Clock::now() - progress.start).count();
}

void ShowProgress(Progress& progress, std::int64_t done) {
  if (progress.style == ProgressStyle::None) return;
  const auto now = Clock::now();
  const bool bar = progress.style == ProgressStyle::Bar;
  // The last frame passes this limit, so the bar always reaches its full length.
  if (bar && done < progress.total && now - progress.lastDrawn < std::chrono::milliseconds(100)) return;
  // Plain lines leave out the finished state.
  if (!bar && (done >= progress.total || now - progress.lastDrawn < progress.lineEvery)) return;
  progress.lastDrawn = now;
  // An empty total counts as done, which avoids dividing by zero.
  const double fraction = progress.total > 0 ? double(done) / double(progress.total) : 1.0;
  const double seconds = SecondsSince(progress);
  const double fps = seconds > 0 ? double(done) / seconds : 0.0;
  // Estimated from the average since the start: 300 of 900 frames after 10 s is 30 frames/s, so
  // 600 / 30 = 20 s are left.
  const auto left = std::int64_t(fps > 0 ? double(progress.total - done) / fps : 0.0);
  if (!bar) {
    std::fprintf(stderr, "vortiga: frame %lld of %lld (%d%%), %.0f frames/s, %s left\n",
                 static_cast<long long>(done), static_cast<long long>(progress.total), int(fraction * 100),
                 fps, ClockText(left).c_str());
    std::fflush(stderr);
    return;
  }
  // Half done fills 15 of the 30 cells. done must not exceed total, or the count of dashes goes
  // negative and wraps to a huge size.
  const int filled = int(fraction * kBarWidth);
  const std::string shown =
      std::string(std::size_t(filled), '#') + std::string(std::size_t(kBarWidth - filled), '-');
  // The carriage return redraws over the same line, and the fixed widths keep the fields from
  // shifting.
  std::fprintf(stderr, "\r[%s] %3d%%  %6.0f fps  %s left ", shown.c_str(), int(fraction * 100), fps,
               ClockText(left).c_str());
  std::fflush(stderr);
}

void EndProgress(const Progress& progress) {
  if (progress.style != ProgressStyle::Bar) return;
  // Returns to the start of the line and erases to its end.
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace vortiga
