// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/render/frame_soak.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

#include "host/host_error.h"
#include "host/platform/threads.h"
#include "host/text.h"

namespace vortiga {

namespace {

// Checks that a draw routine gives the same result and pixels on several threads at once as it
// does alone. RunFrameSoak first draws into a reference Lane on the calling thread, then gives
// each thread a Lane of its own made from the same start pixels and snapshot. The comparison waits
// until RunOnThreads has returned, when no thread writes any more.
struct Lane {
  std::vector<std::uint32_t> pixels;
  HeldSnapshot snapshot;
  std::int32_t result = 0;
};

void DrawRepeatedly(const FrameSoak& soak, Lane& lane) {
  std::uint32_t* pixels = lane.pixels.empty() ? nullptr : lane.pixels.data();
  // Each pass draws over the pixels the last one left, and only the final result is kept.
  for (int m = 0; m < soak.repeat; ++m) {
    lane.result = soak.drawFrame(pixels, soak.width, soak.height, soak.pitch, lane.snapshot.record());
  }
}

void CheckAgainst(const Lane& reference, const Lane& lane, int thread, int threads) {
  const std::string who = "thread " + std::to_string(thread + 1) + " of " + std::to_string(threads);
  if (lane.result != reference.result) {
    throw HostError(who + " got result " + std::to_string(lane.result) + ", the single-threaded run " +
                    std::to_string(reference.result));
  }
  // Both buffers began as copies of the same start, so one size bounds both.
  for (std::size_t i = 0; i < lane.pixels.size(); ++i) {
    if (lane.pixels[i] != reference.pixels[i]) {
      throw HostError(who + " drew a frame unlike the single-threaded one: word " + std::to_string(i) +
                      " is " + Hex(lane.pixels[i]) + ", not " + Hex(reference.pixels[i]));
    }
  }
}

}  // namespace

SoakResult RunFrameSoak(const FrameSoak& soak, const std::vector<std::uint32_t>& start,
                        const HeldSnapshot& snapshot) {
  Lane reference{start, snapshot};
  DrawRepeatedly(soak, reference);

  std::vector<Lane> lanes;
  try {
    lanes.assign(static_cast<std::size_t>(soak.threads), Lane{start, snapshot});
  } catch (const std::bad_alloc&) {
    throw RunError("not enough memory for " + std::to_string(soak.threads) + " frames of " +
                   std::to_string(start.size()) + " words");
  }
  // The clock covers starting and joining the threads, but not the reference run or the copying of
  // lanes.
  const auto begin = std::chrono::steady_clock::now();
  RunOnThreads(soak.threads, [&](int thread) { DrawRepeatedly(soak, lanes[std::size_t(thread)]); });
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begin;

  // Goes in index order, so the lowest-numbered thread that differs is the one reported.
  for (int t = 0; t < soak.threads; ++t) CheckAgainst(reference, lanes[std::size_t(t)], t, soak.threads);
  return {std::move(reference.pixels), reference.result, elapsed.count()};
}

}  // namespace vortiga
