// SPDX-License-Identifier: GPL-2.0-or-later
// module: what the host sees of Vortiga.
//
// The host loads the library, looks up QueryModule, and from then on talks to
// the module only through the descriptor it returns: a display name, two
// constant words and the addresses of VoidHook, DrawFrame and SuccessHook
// (twice). The descriptor and the name are constant data, valid while the
// library is loaded; every routine returns a constant, keeps nothing between
// calls and may be called from any thread.
//
// This header carries no code and no platform header, so our own host can
// include it for the layout without linking the module in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "module/audio_snapshot.h"

using DrawFrameRoutine = std::int32_t (*)(std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                                          std::int32_t pitch, const AudioSnapshot* snapshot);

// Seven words; on a 64-bit host the address words widen to pointers and the
// order stays.
struct ModuleDescriptor {
  std::int32_t headWord;    // 0
  const char* displayName;  // "Vortiga 1.0 :: QZK"
  std::int32_t hostBits;    // 7
  void (*voidHook)();
  DrawFrameRoutine drawFrame;
  std::int32_t (*successHookA)();  // SuccessHook
  std::int32_t (*successHookB)();  // SuccessHook again
};

// The player is a 32-bit program and reads these seven words at fixed offsets.
static_assert(sizeof(void*) != 4 || sizeof(ModuleDescriptor) == 28);
static_assert(sizeof(void*) != 4 ||
              (offsetof(ModuleDescriptor, displayName) == 4 && offsetof(ModuleDescriptor, hostBits) == 8 &&
               offsetof(ModuleDescriptor, voidHook) == 12 && offsetof(ModuleDescriptor, drawFrame) == 16 &&
               offsetof(ModuleDescriptor, successHookA) == 20 &&
               offsetof(ModuleDescriptor, successHookB) == 24));

inline constexpr char kDisplayName[] = "Vortiga 1.0 :: QZK";
static_assert(sizeof(kDisplayName) == 19, "18 characters and the terminating zero");

using QueryModuleRoutine = const ModuleDescriptor* (*)();

#if defined(_WIN32)
#define VORTIGA_EXPORT  // exported by name and ordinal through resources/vortiga.def
#else
#define VORTIGA_EXPORT __attribute__((visibility("default")))
#endif

// The library's one export: the address of the one descriptor, the same on every call.
extern "C" VORTIGA_EXPORT const ModuleDescriptor* QueryModule();
