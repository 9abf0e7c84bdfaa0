// SPDX-License-Identifier: GPL-2.0-or-later
// Eight threads drawing through the loaded module at once, each into its own
// buffers with its own snapshots, thousands of frames each. The module keeps
// no mutable state, so every frame must equal the one drawn on a single
// thread; built under ThreadSanitizer, any shared write is a report.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <latch>
#include <random>
#include <thread>
#include <vector>

#include "module/module_descriptor.h"

namespace {

constexpr int kThreads = 8;
constexpr int kFramesPerThread = 2000;

struct FrameCase {
  std::int32_t width, height, pitch;
  std::uint8_t ringsA, depthA, ringsB, depthB;
};

// Sizes from the edges of the frame rules: padded rows, odd sizes, no rings,
// the smallest ring frame, a single row, a single column pair, every ring.
constexpr FrameCase kCases[] = {
    {640, 480, 640, 200, 100, 120, 230}, {641, 481, 648, 255, 255, 90, 40}, {97, 61, 100, 255, 64, 0, 255},
    {40, 30, 40, 255, 255, 255, 255},    {6, 6, 6, 255, 255, 254, 255},     {2, 1, 5, 255, 255, 255, 255},
    {1000, 3, 1003, 9, 9, 9, 9},         {3, 700, 3, 128, 128, 128, 128},
};
constexpr int kCaseCount = int(std::size(kCases));

struct Prepared {
  FrameCase frame;
  std::vector<std::uint32_t> start;
  std::vector<std::uint32_t> snapshot;  // 1296 bytes, word-aligned like the player's
  std::vector<std::uint32_t> expected;
};

std::vector<Prepared> PrepareCases(DrawFrameRoutine draw) {
  std::mt19937 random(8);
  std::vector<Prepared> cases;
  for (const FrameCase& frame : kCases) {
    Prepared p{frame,
               std::vector<std::uint32_t>(std::size_t(frame.height) * std::size_t(frame.pitch)),
               std::vector<std::uint32_t>(kAudioSnapshotMinBytes / 4),
               {}};
    for (auto& word : p.start) word = random();
    for (auto& word : p.snapshot) word = random();
    auto* bytes = reinterpret_cast<std::uint8_t*>(p.snapshot.data());
    bytes[1031] = frame.ringsA;
    bytes[1040] = frame.depthA;
    bytes[1288] = frame.ringsB;
    bytes[1295] = frame.depthB;
    p.expected = p.start;
    draw(p.expected.data(), frame.width, frame.height, frame.pitch,
         reinterpret_cast<const AudioSnapshot*>(p.snapshot.data()));
    EXPECT_NE(p.expected, p.start) << "case " << frame.width << " x " << frame.height << " draws nothing";
    cases.push_back(std::move(p));
  }
  return cases;
}

struct ThreadReport {
  int framesDrawn = 0;
  int mismatches = 0;
  int firstMismatchCase = -1;
  int wrongResults = 0;
};

TEST(ConcurrentFrames, EightThreadsDrawWhatOneThreadDraws) {
  void* handle = dlopen(VORTIGA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto query = reinterpret_cast<QueryModuleRoutine>(dlsym(handle, "QueryModule"));
  ASSERT_NE(query, nullptr);
  const DrawFrameRoutine draw = query()->drawFrame;
  const std::vector<Prepared> cases = PrepareCases(draw);

  std::vector<ThreadReport> reports(kThreads);
  std::latch ready(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Own copies of every snapshot and every buffer, made on this thread.
      std::vector<std::vector<std::uint32_t>> snapshots, buffers;
      for (const Prepared& p : cases) {
        snapshots.push_back(p.snapshot);
        buffers.push_back(p.start);
      }
      ThreadReport& report = reports[std::size_t(t)];
      ready.arrive_and_wait();
      for (int f = 0; f < kFramesPerThread; ++f) {
        // Each thread walks the cases from its own offset, so at any moment
        // threads draw different frames as well as the same ones.
        const int c = (t + f) % kCaseCount;
        const Prepared& p = cases[std::size_t(c)];
        std::vector<std::uint32_t>& buffer = buffers[std::size_t(c)];
        std::memcpy(buffer.data(), p.start.data(), buffer.size() * 4);
        const std::int32_t result =
            draw(buffer.data(), p.frame.width, p.frame.height, p.frame.pitch,
                 reinterpret_cast<const AudioSnapshot*>(snapshots[std::size_t(c)].data()));
        if (result != 1) ++report.wrongResults;
        if (buffer != p.expected) {
          if (report.mismatches++ == 0) report.firstMismatchCase = c;
        }
        ++report.framesDrawn;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    const ThreadReport& report = reports[std::size_t(t)];
    EXPECT_EQ(report.framesDrawn, kFramesPerThread) << "thread " << t;
    EXPECT_EQ(report.wrongResults, 0) << "thread " << t;
    EXPECT_EQ(report.mismatches, 0) << "thread " << t << ", first in case " << report.firstMismatchCase;
  }
  dlclose(handle);
}

}  // namespace
