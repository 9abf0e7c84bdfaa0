#include "host/render/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace vortiga {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBarWidth = 30;

}  // namespace

Progress StartProgress(std::int64_t total, bool quiet) {
  Progress progress;
  progress.shown = !quiet && isatty(STDERR_FILENO) == 1;
  progress.total = total;
  progress.start = Clock::now();
  return progress;
}

double SecondsSince(const Progress& progress) {
  return std::chrono::duration<double>(Clock::now() - progress.start).count();
}

void ShowProgress(Progress& progress, std::int64_t done) {
  if (!progress.shown) return;
  const auto now = Clock::now();
  if (done < progress.total && now - progress.lastDrawn < std::chrono::milliseconds(100)) return;
  progress.lastDrawn = now;
  const double fraction = progress.total > 0 ? double(done) / double(progress.total) : 1.0;
  const double seconds = SecondsSince(progress);
  const double fps = seconds > 0 ? double(done) / seconds : 0.0;
  const auto left = std::int64_t(fps > 0 ? double(progress.total - done) / fps : 0.0);
  const int filled = int(fraction * kBarWidth);
  const std::string bar =
      std::string(std::size_t(filled), '#') + std::string(std::size_t(kBarWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%%  %6.0f fps  %lld:%02lld left ", bar.c_str(), int(fraction * 100), fps,
               static_cast<long long>(left / 60), static_cast<long long>(left % 60));
  std::fflush(stderr);
}

void EndProgress(const Progress& progress) {
  if (!progress.shown) return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
}

}  // namespace vortiga
