// SPDX-License-Identifier: GPL-2.0-or-later
// Under Windows ExitProcess runs no exit handlers of ours, so the module's
// own imports of the routines that end a process are pointed at ours once
// it is loaded. Before that, while its DllMain and constructors run inside
// LoadLibrary, any end of the process is the module's: its C run-time's
// exit() (msvcrt's, which the tool shares) runs our exit handler, and
// every end, ExitProcess and _exit too, is told to vortiga-watch.dll
// (process_end_win32.h), which hands it to the same look.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/platform/module_guard_steps.h"
#include "host/platform/process_end_win32.h"

namespace vortiga {

namespace {

constexpr const char* kEnders[] = {"ExitProcess", "exit", "_exit", "_Exit", "quick_exit"};

// Takes the place of each of them, so it never returns and its arguments
// and calling convention do not matter.
[[noreturn]] void __stdcall EndedByModule(unsigned) {
  const char* path = ModuleRunningAt(static_cast<char*>(__builtin_return_address(0)) - 1);
  EndForModule(path != nullptr ? path : "?");
}

// Both at exit() and at the end itself: whichever sees it first ends the
// process at once (ExitNow), so the line is written once.
void LookAtExit() {
  if (const char* path = ModuleBeingLoaded()) EndForModule(path);
}

bool Ends(const char* name) {
  for (const char* ender : kEnders) {
    if (std::strcmp(name, ender) == 0) return true;
  }
  return false;
}

}  // namespace

void WatchForModuleExits() {
  static std::atomic<bool> watching{false};
  if (watching.exchange(true)) return;
  std::atexit(LookAtExit);
  VortigaWatchProcessEnd(LookAtExit);
}

void RedirectModuleExits(void* handle) {
  auto* base = static_cast<BYTE*>(handle);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return;
  for (auto* library = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
       library->Name != 0; ++library) {
    if (library->OriginalFirstThunk == 0) continue;  // the names are not kept
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* named = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (!Ends(reinterpret_cast<const char*>(named->Name))) continue;
      DWORD protection = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection)) continue;
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&EndedByModule);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
    }
  }
}

}  // namespace vortiga
