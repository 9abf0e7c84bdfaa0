// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows loader's entry point; built only into the Windows DLL. The
// run-time library's own set-up runs around it, and there is nothing of ours
// to set up or release, so every notification succeeds.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
