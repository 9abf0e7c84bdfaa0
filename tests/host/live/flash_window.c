// SPDX-License-Identifier: GPL-2.0-or-later
/* A small window at the top left of the screen that turns white and black
   every 100 ms, printing the CLOCK_MONOTONIC time of each change once the X
   server has made it (the clock the sync measurement stamps sound and
   pictures on). Read beside the tool's window, it tells how late the screen
   reader sees a change, so the sync measurement can take that out.
   usage: flash_window SECONDS (on $DISPLAY) */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kSize = 24, kPeriodMs = 100 };

static void Sleep(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, NULL);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: flash_window SECONDS\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "flash_window: cannot open the display\n");
    return 1;
  }
  XSetWindowAttributes attributes = {0};
  attributes.override_redirect = True;  // where we put it, whatever manages windows
  const Window window =
      XCreateWindow(display, DefaultRootWindow(display), 0, 0, kSize, kSize, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect, &attributes);
  XMapRaised(display, window);
  GC gc = XCreateGC(display, window, 0, NULL);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  const long changes = atol(argv[1]) * 1000 / kPeriodMs;
  for (long i = 0; i < changes; ++i) {
    XSetForeground(display, gc, (i % 2) ? BlackPixel(display, 0) : WhitePixel(display, 0));
    XFillRectangle(display, window, gc, 0, 0, kSize, kSize);
    XSync(display, False);
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    printf("%d %.6f\n", (i % 2) ? 0 : 1, (double)now.tv_sec + (double)now.tv_nsec / 1e9);
    fflush(stdout);
    Sleep(kPeriodMs);
  }
  XCloseDisplay(display);
  return 0;
}
