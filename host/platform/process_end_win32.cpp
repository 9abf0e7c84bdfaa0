// SPDX-License-Identifier: GPL-2.0-or-later
// vortiga-watch.dll (process_end_win32.h). A FreeLibrary is no end of the
// process: only a detach that says so (a non-null `reserved`) is passed on.
#include "host/platform/process_end_win32.h"

#include <windows.h>

namespace {

void (*volatile watcher)() = nullptr;

}  // namespace

extern "C" void VortigaWatchProcessEnd(void (*seen)()) { watcher = seen; }

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    if (void (*const seen)() = watcher) seen();
  }
  return TRUE;
}
