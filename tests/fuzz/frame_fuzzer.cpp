// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz harness for DrawFrame and the rasterizers. Like ffmpeg's harnesses it
// reads its parameters from the tail of the input, so the layout stays stable
// as the input mutates, and maps raw values onto sizes that fit in memory
// while still reaching zero, negative and extreme arguments.
//
// A frame gets exactly the words the host contract covers, ending at a guard
// page, and a read-only snapshot of exactly 1296 bytes ending at another:
// any write outside the pixels' span, any read past the snapshot, any write
// to it stops the run; writes into row padding are found afterwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "raster/surface.h"
#include "tests/support/contract_span.h"
#include "tests/support/guarded_memory.h"
#include "visualizer/draw_frame.h"

namespace {

constexpr std::uint32_t kGuard = 0xA5A5A5A5;
constexpr std::size_t kGuardWords = 32;

// A frame with pixels keeps a size it names up to these limits (the seeds'
// 640 x 480 among them); a larger one folds into a small range that draws
// fast. A frame without pixels keeps any size at all.
constexpr std::int32_t kMaxWidth = 1024;
constexpr std::int32_t kMaxHeight = 768;
constexpr std::int64_t kMaxSpanWords = std::int64_t{1} << 19;
constexpr std::int32_t kFoldedWidth = 300;
constexpr std::int32_t kFoldedHeight = 200;
constexpr std::int32_t kFoldedPitch = 512;

struct Tail {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t Take32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4 && size > 0; ++i) v = v << 8 | data[--size];
    return v;
  }
  std::uint8_t Take8() { return size > 0 ? data[--size] : 0; }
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

// A positive value above `keep` wraps into 1 ... fold.
std::int32_t Fold(std::int32_t value, std::int32_t keep, std::int32_t fold) {
  return value <= keep ? value : 1 + std::int32_t((std::uint32_t(value) - 1) % std::uint32_t(fold));
}

std::uint64_t SplitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}

NOT_TRACED std::vector<std::uint32_t> RandomWords(std::int64_t count, std::uint64_t& seed) {
  std::vector<std::uint32_t> words(static_cast<std::size_t>(count));
  for (auto& word : words) word = std::uint32_t(SplitMix(seed));
  return words;
}

// The bounding rule, independent of how the frame is drawn: a word that
// changed is some pixel (x, y) of the surface.
NOT_TRACED bool OnlyPixelsChanged(std::int32_t width, std::int32_t height, std::int32_t pitch,
                                  const std::vector<std::uint32_t>& before,
                                  const std::vector<std::uint32_t>& after) {
  const std::vector<std::uint8_t> pixel = PixelWords(width, height, pitch);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (after[i] != before[i] && !pixel[i]) return false;
  }
  return true;
}

bool IsReadByTheModule(std::size_t offset) {
  return (offset >= 4 && offset < 1028) || offset == 1031 || offset == 1040 || offset == 1288 ||
         offset == 1295;
}

// The snapshot exactly as the host contract allows: 1296 readable bytes and
// not one more, read-only. Bytes the module has no business reading are
// poisoned as far as the sanitizer's 8-byte granules allow.
struct GuardedSnapshot {
  GuardedBytes bytes{kAudioSnapshotMinBytes};
  explicit GuardedSnapshot(const std::uint8_t (&content)[kAudioSnapshotMinBytes]) {
    std::memcpy(bytes.data(), content, kAudioSnapshotMinBytes);
    bytes.MakeReadOnly();
    for (std::size_t granule = 0; granule < kAudioSnapshotMinBytes; granule += 8) {
      bool read = false;
      for (std::size_t i = granule; i < granule + 8; ++i) read = read || IsReadByTheModule(i);
      if (!read) ASAN_POISON_MEMORY_REGION(bytes.data() + granule, 8);
    }
  }
  ~GuardedSnapshot() { ASAN_UNPOISON_MEMORY_REGION(bytes.data(), kAudioSnapshotMinBytes); }
  const AudioSnapshot* record() const { return reinterpret_cast<const AudioSnapshot*>(bytes.data()); }
};

// Draws one frame into a fresh copy of `start` and checks everything the
// module promises about memory; returns the span after the call.
std::vector<std::uint32_t> DrawChecked(std::int32_t width, std::int32_t height, std::int32_t pitch,
                                       const std::vector<std::uint32_t>& start,
                                       const std::uint8_t (&snapshotBytes)[kAudioSnapshotMinBytes]) {
  const ContractSpan span = ContractSpan::Of(width, height, pitch);
  GuardedBytes frame(start.size() * 4);
  if (!start.empty()) std::memcpy(frame.data(), start.data(), start.size() * 4);
  auto* words = reinterpret_cast<std::uint32_t*>(frame.data());
  // Rows running backwards put row 0 after the rows below it.
  std::uint32_t* pixels = words - span.first;
  const GuardedSnapshot snapshot(snapshotBytes);
  if (DrawFrame(pixels, width, height, pitch, snapshot.record()) != 1) std::abort();
  // No need to compare the snapshot: it is read-only, so a write would have faulted.
  if (!frame.SlackIntact() || !snapshot.bytes.SlackIntact()) std::abort();
  return std::vector<std::uint32_t>(words, words + start.size());
}

void FuzzFrame(Tail& tail) {
  std::int32_t width = std::int32_t(tail.Take32());
  std::int32_t height = std::int32_t(tail.Take32());
  std::int32_t pitch = std::int32_t(tail.Take32());
  const std::uint8_t spectrum[4] = {tail.Take8(), tail.Take8(), tail.Take8(), tail.Take8()};
  std::uint64_t seed = tail.Take32();
  if (width > 0 && height > 0) {
    width = Fold(width, kMaxWidth, kFoldedWidth);
    height = Fold(height, kMaxHeight, kFoldedHeight);
    // With one row the pitch never reaches memory, so it keeps any value.
    const std::int64_t limit = kMaxSpanWords / std::max<std::int64_t>(height - 1, 1);
    if (height > 1 && (pitch > limit || pitch < -limit)) {
      pitch = std::int32_t(pitch % (std::min<std::int64_t>(limit, kFoldedPitch) + 1));
    }
  }

  std::uint8_t snapshot[kAudioSnapshotMinBytes] = {};
  std::memcpy(snapshot, tail.data, std::min(tail.size, sizeof snapshot));
  snapshot[1031] = spectrum[0];
  snapshot[1040] = spectrum[1];
  snapshot[1288] = spectrum[2];
  snapshot[1295] = spectrum[3];

  const std::vector<std::uint32_t> start = RandomWords(ContractSpan::Of(width, height, pitch).words, seed);
  const std::vector<std::uint32_t> after = DrawChecked(width, height, pitch, start, snapshot);
  if (!OnlyPixelsChanged(width, height, pitch, start, after)) std::abort();

  // Every byte the module may not read changed, the frame must not.
  std::uint8_t other[kAudioSnapshotMinBytes];
  for (std::size_t i = 0; i < sizeof other; ++i) {
    other[i] = IsReadByTheModule(i) ? snapshot[i] : std::uint8_t(~snapshot[i] ^ SplitMix(seed));
  }
  if (DrawChecked(width, height, pitch, start, other) != after) std::abort();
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
