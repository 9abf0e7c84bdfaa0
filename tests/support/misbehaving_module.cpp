// SPDX-License-Identifier: GPL-2.0-or-later
// Modules that load and describe themselves like Vortiga but misbehave one
// way each (MISBEHAVIOUR): a hook that is another library's routine or a
// word of data, the process ended in the constructor, in QueryModule or in
// DrawFrame, a crash in DrawFrame (the signal named by
// VORTIGA_FIXTURE_CRASH), a display name holding control characters. The
// host must refuse the first two in one line before any call, end with
// status 1 and its one line for the exits, and leave nothing behind for any.
// Built for Windows too, where 8 ends the process with ExitProcess in
// DrawFrame, 9 with ExitProcess in DllMain (inside LoadLibrary, before its
// imports can be pointed anywhere) and 10 with _exit there (no exit
// handler runs).
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "module/module_descriptor.h"

#if defined(_WIN32)
#include <windows.h>
#define FIXTURE_EXPORT __declspec(dllexport)
#else
#define FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

namespace {

void Hook() {}
std::int32_t Success() { return 1; }

[[maybe_unused]] void Crash() {
  const char* kind = std::getenv("VORTIGA_FIXTURE_CRASH");
  const std::string_view signal = kind != nullptr ? kind : "SEGV";
  if (signal == "SEGV") *static_cast<volatile int*>(nullptr) = 1;
  if (signal == "ILL") __builtin_trap();
  if (signal == "FPE") {
    volatile int one = 1, zero = 0;  // 1 / x alone is folded into a comparison
    volatile int quotient = one / zero;
    (void)quotient;
  }
  if (signal == "ABRT") std::abort();
#if defined(SIGBUS)
  if (signal == "BUS") std::raise(SIGBUS);
#endif
}

std::int32_t Draw(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, const AudioSnapshot*) {
#if MISBEHAVIOUR == 5
  std::exit(0);
#elif MISBEHAVIOUR == 6
  Crash();
#elif MISBEHAVIOUR == 8 && defined(_WIN32)
  ExitProcess(0);
#endif
  return 1;
}

#if MISBEHAVIOUR == 3
struct EndsAtLoad {
  EndsAtLoad() { std::exit(0); }
} endsAtLoad;
#endif

[[maybe_unused]] const std::uint8_t kNotCode[16] = {};

#if MISBEHAVIOUR == 1  // VoidHook is libc's _Exit: info would end in silence
const ModuleDescriptor kDescriptor{0, "Hook elsewhere", 7, reinterpret_cast<void (*)()>(&_Exit), Draw, Success,
                                   Success};
#elif MISBEHAVIOUR == 2  // DrawFrame is a word of data
const ModuleDescriptor kDescriptor{0, "Draws data", 7, Hook, reinterpret_cast<DrawFrameRoutine>(&kNotCode), Success,
                                   Success};
#elif MISBEHAVIOUR == 7
const ModuleDescriptor kDescriptor{0, "Red\x1b[31m\nline\ttwo\x7f", 7, Hook, Draw, Success, Success};
#else
const ModuleDescriptor kDescriptor{0, "Misbehaving", 7, Hook, Draw, Success, Success};
#endif

}  // namespace

extern "C" FIXTURE_EXPORT const ModuleDescriptor* QueryModule() {
#if MISBEHAVIOUR == 4
  std::exit(0);
#endif
  return &kDescriptor;
}

#if (MISBEHAVIOUR == 9 || MISBEHAVIOUR == 10) && defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
#if MISBEHAVIOUR == 9
  ExitProcess(0);
#else
  _exit(0);
#endif
}
#endif
