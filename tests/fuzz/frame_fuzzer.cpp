// Fuzz harness for DrawFrame and the rasterizers. Like ffmpeg's harnesses it
// reads its parameters from the tail of the input, so the layout stays stable
// as the input mutates, and maps raw values onto sizes that fit in memory
// while still reaching zero, negative and extreme arguments.
//
// Each buffer sits between guard words: a write outside width x height, or
// into the padding past the width, is caught on the spot.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/surface.h"
#include "visualizer/draw_frame.h"

namespace {

constexpr std::uint32_t kGuard = 0xA5A5A5A5;
constexpr std::size_t kGuardWords = 32;

struct Tail {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t Take32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && size > 0; ++i) v = v << 8 | data[--size];
    return v;
  }
};

// Mostly small sizes, sometimes a value from the edges of the 32-bit range.
std::int32_t Size(std::uint32_t raw, std::int32_t limit) {
  switch (raw % 16) {
    case 0:
      return std::numeric_limits<std::int32_t>::min();
    case 1:
      return -std::int32_t(raw >> 8 & 0xFF);
    case 2:
      return 0;
    default:
      return std::int32_t((raw >> 4) % std::uint32_t(limit + 1));
  }
}

void CheckGuards(const std::vector<std::uint32_t>& words, std::size_t inner, std::int32_t width,
                 std::int32_t height, std::int32_t pitch, const std::vector<std::uint32_t>& before) {
  for (std::size_t i = 0; i < kGuardWords; ++i) {
    if (words[i] != kGuard || words[kGuardWords + inner + i] != kGuard) std::abort();
  }
  // Words outside the drawable pixels never change.
  for (std::size_t i = 0; i < inner; ++i) {
    const std::size_t x = i % std::size_t(pitch > 0 ? pitch : 1);
    const std::size_t y = i / std::size_t(pitch > 0 ? pitch : 1);
    const bool drawable = width > 0 && height > 0 && x < std::size_t(width) && y < std::size_t(height);
    if (!drawable && words[kGuardWords + i] != before[i]) std::abort();
  }
}

void FuzzFrame(Tail& tail) {
  const std::int32_t width = Size(tail.Take32(), 700);
  const std::int32_t height = Size(tail.Take32(), 520);
  const std::int32_t pitch = (width > 0 ? width : 0) + std::int32_t(tail.Take32() % 9);
  const std::size_t inner = height > 0 && pitch > 0 ? std::size_t(height) * std::size_t(pitch) : 0;

  AudioSnapshot snapshot{};
  std::memcpy(&snapshot, tail.data, tail.size < sizeof snapshot ? tail.size : sizeof snapshot);

  std::vector<std::uint32_t> words(inner + 2 * kGuardWords, kGuard);
  for (std::size_t i = 0; i < inner; ++i) words[kGuardWords + i] = std::uint32_t(i * 2654435761u);
  const std::vector<std::uint32_t> before(words.begin() + kGuardWords, words.end() - kGuardWords);
  const AudioSnapshot copy = snapshot;
  if (DrawFrame(words.data() + kGuardWords, width, height, pitch, &snapshot) != 1) std::abort();
  if (std::memcmp(&copy, &snapshot, sizeof snapshot) != 0) std::abort();
  CheckGuards(words, inner, width, height, pitch, before);
}

// Shapes anywhere in the 32-bit plane, but short enough to walk quickly.
void FuzzShapes(Tail& tail) {
  const std::int32_t width = Size(tail.Take32(), 64);
  const std::int32_t height = Size(tail.Take32(), 64);
  const std::int32_t pitch = (width > 0 ? width : 0) + std::int32_t(tail.Take32() % 5);
  const std::size_t inner = height > 0 && pitch > 0 ? std::size_t(height) * std::size_t(pitch) : 0;
  std::vector<std::uint32_t> words(inner + 2 * kGuardWords, kGuard);
  std::fill(words.begin() + kGuardWords, words.end() - kGuardWords, 0u);
  const std::vector<std::uint32_t> before(inner, 0u);
  Surface surface{words.data() + kGuardWords, width, height, pitch};

  auto near = [&](std::int32_t origin) {
    const auto delta = std::int64_t(std::int16_t(tail.Take32())) / 16;  // within +-2048
    const std::int64_t v = std::int64_t(origin) + delta;
    return std::int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
  };
  while (tail.size >= 16) {
    const std::uint32_t op = tail.Take32();
    const auto mode = static_cast<PlotMode>(std::int32_t(tail.Take32()));
    const auto x0 = std::int32_t(op & 1 ? tail.Take32() : tail.Take32() % 96) - (op & 1 ? 0 : 16);
    const auto y0 = std::int32_t(op & 2 ? tail.Take32() : tail.Take32() % 96) - (op & 2 ? 0 : 16);
    if (op & 4) {
      surface.DrawLine(x0, y0, near(x0), near(y0), op, mode);
    } else {
      surface.DrawCircle(x0, y0, std::int32_t(std::int16_t(op >> 8)) / 16, op, mode);
    }
  }
  CheckGuards(words, inner, width, height, pitch, before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Tail tail{data + 1, size - 1};
  if (data[0] & 1) {
    FuzzShapes(tail);
  } else {
    FuzzFrame(tail);
  }
  return 0;
}
