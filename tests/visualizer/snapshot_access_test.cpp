// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <set>

#include "tests/support/frame_test_support.h"

namespace {

// The snapshot's last byte sits at the end of a read-only page, followed by
// an inaccessible page: a write anywhere, or a read past byte 1295, faults.
struct ReadOnlySnapshot {
  std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  std::size_t length = 2 * page;
  std::uint8_t* mapping = nullptr;
  const AudioSnapshot* record = nullptr;

  explicit ReadOnlySnapshot(const std::vector<std::uint8_t>& bytes) {
    void* m = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    EXPECT_NE(m, MAP_FAILED);
    mapping = static_cast<std::uint8_t*>(m);
    std::uint8_t* start = mapping + page - kAudioSnapshotMinBytes;
    std::memcpy(start, bytes.data(), kAudioSnapshotMinBytes);
    EXPECT_EQ(mprotect(mapping, page, PROT_READ), 0);
    EXPECT_EQ(mprotect(mapping + page, page, PROT_NONE), 0);
    record = reinterpret_cast<const AudioSnapshot*>(start);
  }
  ~ReadOnlySnapshot() { munmap(mapping, length); }
};

std::vector<std::uint32_t> DrawWith(const std::vector<std::uint8_t>& bytes, std::int32_t w, std::int32_t h) {
  ReadOnlySnapshot snapshot(bytes);
  TestFrame frame(w, h);
  EXPECT_EQ(DrawFrame(frame.pixels(), w, h, frame.pitch, snapshot.record), 1);
  EXPECT_EQ(std::memcmp(snapshot.record, bytes.data(), kAudioSnapshotMinBytes), 0);
  return frame.words;
}

bool IsReadByTheModule(std::size_t offset) {
  return (offset >= 4 && offset < 1028) || offset == 1031 || offset == 1040 || offset == 1288 ||
         offset == 1295;
}

TEST(SnapshotAccess, OnlyTheWaveformsAndFourSpectrumBytesMatter) {
  std::mt19937 random(2024);
  for (const auto& [w, h] : {std::pair{640, 480}, std::pair{41, 33}, std::pair{8, 8}, std::pair{2, 1}}) {
    std::vector<std::uint8_t> bytes(kAudioSnapshotMinBytes);
    for (auto& b : bytes) b = std::uint8_t(random());
    bytes[1031] = 250;  // both groups draw, so both depth bytes are in play
    bytes[1288] = 180;
    const auto expected = DrawWith(bytes, w, h);
    for (int trial = 0; trial < 4; ++trial) {
      std::vector<std::uint8_t> varied = bytes;
      for (std::size_t i = 0; i < varied.size(); ++i) {
        if (!IsReadByTheModule(i)) varied[i] = std::uint8_t(random());
      }
      EXPECT_EQ(DrawWith(varied, w, h), expected) << w << " x " << h;
    }
  }
}

TEST(SnapshotAccess, EveryByteTheModuleReadsCanChangeTheFrame) {
  // The converse, so the test above cannot pass by reading nothing at all.
  std::vector<std::uint8_t> bytes(kAudioSnapshotMinBytes, 0);
  bytes[1031] = 255;
  bytes[1288] = 128;
  const auto base = DrawWith(bytes, 512, 480);
  // High bytes of the first and last sample of each channel, and the four spectrum bytes.
  for (std::size_t offset : {5u, 515u, 517u, 1027u, 1031u, 1040u, 1288u, 1295u}) {
    std::vector<std::uint8_t> changed = bytes;
    changed[offset] = offset == 1031 || offset == 1288 ? 40 : 0x80;
    EXPECT_NE(DrawWith(changed, 512, 480), base) << "byte " << offset;
  }
}

}  // namespace
