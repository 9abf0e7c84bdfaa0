// SPDX-License-Identifier: GPL-2.0-or-later
// Frames of any size for tests: the exact span the host contract covers is
// reserved but not committed, so pages are backed only where the drawing
// touches them, and the first word past the span is an inaccessible page.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "module/audio_snapshot.h"
#include "tests/support/contract_span.h"
#include "tests/support/guarded_memory.h"

// Whether the machine lets a process reserve this many words it will mostly
// never touch; under vm.overcommit_memory=2 a large reservation is refused.
inline bool CanReserveWords(std::int64_t words) {
  const std::size_t length = std::size_t(words) * 4 + 2 * GuardedBytes::PageSize();
  void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (m == MAP_FAILED) return false;
  munmap(m, length);
  return true;
}

#define SKIP_UNLESS_RESERVABLE(width, height, pitch)                                                    \
  if (const std::int64_t words = ContractSpan::Of(width, height, pitch).words; !CanReserveWords(words)) \
  GTEST_SKIP() << "this machine does not let a test reserve " << words * 4 << " bytes of address space"

struct LazyFrame {
  std::int32_t width, height, pitch;
  ContractSpan span = ContractSpan::Of(width, height, pitch);
  GuardedBytes bytes{std::size_t(span.words) * 4, GuardedBytes::Commit::Lazily};

  std::uint32_t* pixels() const { return reinterpret_cast<std::uint32_t*>(bytes.data()) - span.first; }
  std::int64_t Offset(std::int64_t x, std::int64_t y) const { return y * pitch + x; }

  // Calls visit(offset from `pixels`, word) for every word that is no longer
  // zero; only resident pages are read, which are the ones the drawing touched.
  template <class Visit>
  void ForEachChangedWord(Visit visit) const {
    const std::size_t page = GuardedBytes::PageSize();
    const auto* words = reinterpret_cast<const std::uint32_t*>(bytes.data());
    const auto first = reinterpret_cast<std::uintptr_t>(words);
    const std::uintptr_t start = first / page * page;
    const std::uintptr_t end = first + bytes.size();
    std::vector<unsigned char> resident((end - start + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0);
    for (std::size_t p = 0; p < resident.size(); ++p) {
      if (!(resident[p] & 1)) continue;
      const auto* from = reinterpret_cast<const std::uint32_t*>(std::max(start + p * page, first));
      const auto* to = reinterpret_cast<const std::uint32_t*>(std::min(start + (p + 1) * page, end));
      for (const std::uint32_t* w = from; w < to; ++w) {
        if (*w != 0) visit(std::int64_t(w - words) + span.first, *w);
      }
    }
  }

  std::map<std::int64_t, std::uint32_t> ChangedWords() const {
    std::map<std::int64_t, std::uint32_t> changed;
    ForEachChangedWord([&](std::int64_t offset, std::uint32_t word) { changed[offset] = word; });
    return changed;
  }
};

// A snapshot of exactly 1296 bytes, read-only, against an inaccessible page.
struct FarSnapshot {
  GuardedBytes bytes{kAudioSnapshotMinBytes};
  explicit FarSnapshot(const AudioSnapshot& record) {
    std::memcpy(bytes.data(), &record, sizeof record);
    bytes.MakeReadOnly();
  }
  const AudioSnapshot* get() const { return reinterpret_cast<const AudioSnapshot*>(bytes.data()); }
};

// The row of a sample by the rule, in exact arithmetic: half - (s * height) / 65536
// truncated toward zero, clamped to 0 ... height - 1.
inline std::int64_t RuleRow(std::int16_t sample, std::int64_t height) {
  const std::int64_t row = height / 2 - std::int64_t{sample} * height / 65536;
  return row < 0 ? 0 : row > height - 1 ? height - 1 : row;
}
