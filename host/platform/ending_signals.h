// SPDX-License-Identifier: GPL-2.0-or-later
// host/platform: the one list of the signals that end the tool (interrupt.h
// says which and why), POSIX only, in C as much as in C++: the tool's
// handler is installed for them (interrupt_posix.cpp), and the launcher
// (launcher_posix.c) holds them back until it is, so that one sent while
// the system still loads the tool's libraries waits for the handler.
#pragma once

#include <signal.h>

// X(NAME) for each signal SIGNAME, in the order its name is looked up.
#define VORTIGA_ENDING_SIGNALS(X) \
  X(INT) X(TERM) X(HUP) X(QUIT) X(USR1) X(USR2) X(ALRM) X(VTALRM) X(PROF) X(XCPU) X(IO) X(PWR) X(STKFLT)

// And the real-time signals from SIGRTMIN on, this many at most.
#define VORTIGA_MOST_REAL_TIME_SIGNALS 64

// `set` emptied, then filled with every signal that ends the tool.
static inline void VortigaEndingSignalSet(sigset_t* set) {
  sigemptyset(set);
#define VORTIGA_ADD_ENDING_SIGNAL(name) sigaddset(set, SIG##name);
  VORTIGA_ENDING_SIGNALS(VORTIGA_ADD_ENDING_SIGNAL)
#undef VORTIGA_ADD_ENDING_SIGNAL
  for (int number = SIGRTMIN; number <= SIGRTMAX && number - SIGRTMIN < VORTIGA_MOST_REAL_TIME_SIGNALS; ++number)
    sigaddset(set, number);
}
