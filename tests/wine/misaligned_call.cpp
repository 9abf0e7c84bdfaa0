// SPDX-License-Identifier: GPL-2.0-or-later
// Calls the real DLL's DrawFrame with the stack 4, 8 and 12 bytes off the
// 16-byte alignment our own compiler keeps, as a host built with another
// compiler may: the 32-bit Windows convention promises only 4 bytes. Each
// frame must match the one drawn by an ordinary call.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "module/module_descriptor.h"

namespace {

struct CallArguments {
  DrawFrameRoutine routine;
  std::uint32_t* pixels;
  std::int32_t width, height, pitch;
  const AudioSnapshot* snapshot;
};

// Pushes the five arguments so that the call instruction sees esp at
// `misalignment` past a 16-byte boundary.
std::int32_t CallMisaligned(const CallArguments& call, std::uint32_t misalignment) {
  std::int32_t result;
  std::uint32_t gap = (16 - misalignment) % 16;  // the callee may clobber ecx
  asm volatile(
      "mov %%esp, %%esi\n\t"
      "and $-16, %%esp\n\t"
      "sub %1, %%esp\n\t"
      "sub $12, %%esp\n\t"  // with the five 4-byte arguments, 32 bytes: the call sees esp at `misalignment`
      "pushl 20(%2)\n\t"
      "pushl 16(%2)\n\t"
      "pushl 12(%2)\n\t"
      "pushl 8(%2)\n\t"
      "pushl 4(%2)\n\t"
      "call *(%2)\n\t"
      "mov %%esi, %%esp\n\t"
      : "=a"(result), "+c"(gap)
      : "b"(&call)
      : "edx", "esi", "memory", "cc");
  return result;
}

AudioSnapshot LoudSnapshot() {
  AudioSnapshot snapshot{};
  std::uint32_t seed = 12345;
  for (int k = 0; k < 256; ++k) {
    seed = seed * 1103515245u + 12345u;
    snapshot.waveform[0][k] = std::int16_t((k * 517) % 65536 - 32768);
    snapshot.waveform[1][k] = std::int16_t(seed >> 16);
  }
  for (auto& byte : snapshot.spectrum) byte = 255;
  return snapshot;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: misaligned_call MODULE\n");
    return 2;
  }
  HMODULE library = LoadLibraryA(argv[1]);
  if (library == nullptr) {
    std::fprintf(stderr, "misaligned_call: cannot load %s\n", argv[1]);
    return 2;
  }
  const auto query =
      reinterpret_cast<QueryModuleRoutine>(reinterpret_cast<void*>(GetProcAddress(library, "QueryModule")));
  if (query == nullptr) {
    std::fprintf(stderr, "misaligned_call: no QueryModule in %s\n", argv[1]);
    return 2;
  }
  const DrawFrameRoutine draw = query()->drawFrame;
  const AudioSnapshot snapshot = LoudSnapshot();
  const struct {
    std::int32_t width, height, pitch;
  } frames[] = {{640, 480, 648}, {97, 61, 100}, {1921, 1081, 1921}};
  for (const auto& frame : frames) {
    const std::size_t words = std::size_t(frame.height) * std::size_t(frame.pitch);
    std::vector<std::uint32_t> expected(words, 0x00102030u);
    if (draw(expected.data(), frame.width, frame.height, frame.pitch, &snapshot) != 1) return 1;
    for (std::uint32_t misalignment : {4u, 8u, 12u}) {
      std::vector<std::uint32_t> got(words, 0x00102030u);
      const CallArguments call{draw, got.data(), frame.width, frame.height, frame.pitch, &snapshot};
      const std::int32_t result = CallMisaligned(call, misalignment);
      if (result != 1 || std::memcmp(got.data(), expected.data(), words * 4) != 0) {
        std::fprintf(stderr, "misaligned_call: %dx%d with the stack %u bytes off drew a different frame\n",
                     frame.width, frame.height, misalignment);
        return 1;
      }
    }
  }
  std::printf("misaligned calls drew the same frames\n");
  return 0;
}
