// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: vortiga-watch.dll, the Windows tool's one DLL of its own,
// beside vortiga.exe and loaded with it. Windows tells DLLs alone, never the
// executable, that the process ends (DLL_PROCESS_DETACH, whatever ended it:
// ExitProcess, exit, _exit, from any thread, in any DLL's DllMain); this one
// passes that on to the routine it was given, on the thread that ends the
// process, before the C run-time's DLL is told. The routine may end the
// process itself (TerminateProcess); if it returns, the end goes on.
#pragma once

#if defined(VORTIGA_BUILDING_WATCH)
#define VORTIGA_WATCH_API __declspec(dllexport)
#else
#define VORTIGA_WATCH_API __declspec(dllimport)
#endif

extern "C" {

// `seen` runs once the process ends; null forgets it.
VORTIGA_WATCH_API void VortigaWatchProcessEnd(void (*seen)());

}
