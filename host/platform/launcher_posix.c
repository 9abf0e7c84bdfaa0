// SPDX-License-Identifier: GPL-2.0-or-later
// `vortiga` as a user runs it on Linux: a program of libc alone, linked
// statically, that holds back every signal that ends the tool
// (ending_signals.h) and then becomes the tool proper in the same process:
// the same process id, arguments, environment and descriptors. Before the
// tool's first instruction runs, the system loads and relocates its hundred
// and more libraries (ffmpeg's, PulseAudio's, SDL's), for tens of
// milliseconds; a signal sent then waits, blocked, across the exec, until
// the tool's handler is in place and lets it through (InstallEndingHandler),
// and so ends the tool with its one line and status 1, as later. Only the
// moment before this program's first call, while the system still starts
// it (a fraction of a millisecond), is left to the signal's default.
//
// The tool proper lies beside its module: `vortiga-tool` beside this
// program in a build tree, `../lib/vortiga/vortiga` from its folder once
// installed (PREFIX/bin/vortiga, PREFIX/lib/vortiga/vortiga). It runs
// directly too, without the launcher, and then only lacks the hold in its
// first milliseconds.
#define _POSIX_C_SOURCE 200809L
#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "host/platform/ending_signals.h"

// `folder` + `name` into `path`, which holds PATH_MAX bytes; 0 when too long.
static int Join(char* path, const char* folder, const char* name) {
  const size_t folderLength = strlen(folder), nameLength = strlen(name);
  if (folderLength + nameLength + 1 > PATH_MAX) return 0;
  memcpy(path, folder, folderLength);
  memcpy(path + folderLength, name, nameLength + 1);
  return 1;
}

// A path on stderr, its control characters escaped, so the message stays one line.
static void PutPath(const char* path) {
  for (const unsigned char* at = (const unsigned char*)path; *at != '\0'; ++at) {
    if (*at < 0x20 || *at == 0x7F) {
      fprintf(stderr, "\\x%02X", *at);
    } else {
      fputc(*at, stderr);
    }
  }
}

int main(int argc, char** argv) {
  (void)argc;
  sigset_t ending;
  VortigaEndingSignalSet(&ending);
  sigprocmask(SIG_BLOCK, &ending, NULL);

  static char folder[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
  if (length <= 0) {
    fprintf(stderr, "vortiga: cannot find the tool: /proc/self/exe: %s\n", strerror(errno));
    return 1;
  }
  folder[length] = '\0';
  *(strrchr(folder, '/') + 1) = '\0';  // the kernel's name for it is absolute

  static const char* const kPlaces[] = {"vortiga-tool", "../lib/vortiga/vortiga"};
  static char tried[2][PATH_MAX];
  int error = ENAMETOOLONG;
  for (size_t i = 0; i < sizeof kPlaces / sizeof kPlaces[0]; ++i) {
    if (!Join(tried[i], folder, kPlaces[i])) continue;
    execv(tried[i], argv);
    // A place where the tool is, but will not run, says why; else the last.
    if (error == ENAMETOOLONG || error == ENOENT) error = errno;
  }
  fputs("vortiga: cannot start the tool (", stderr);
  PutPath(tried[0]);
  fputs(", ", stderr);
  PutPath(tried[1]);
  fprintf(stderr, "): %s\n", strerror(error));
  return 1;
}
