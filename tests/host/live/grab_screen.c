// SPDX-License-Identifier: GPL-2.0-or-later
/* The screen as a viewer sees it, on the clock the sound is measured on:
   every PERIOD_US (on CLOCK_MONOTONIC, to absolute deadlines) it reads the
   root window's pixels from the top left corner to the far corner of a
   rectangle, and prints, once it ends, one line per reading:
     SECONDS WHITE LIT
   the CLOCK_MONOTONIC time half-way through the reading (the server copies
   the pixels somewhere inside it), whether the pixel at FLASH,FLASH is white
   (flash_window's square, to measure how late a reading sees a change), and
   how many pixels of the rectangle are lit (any light above the dark
   background). The lines wait in memory, so printing never delays a reading.
   usage: grab_screen SECONDS PERIOD_US FLASH X Y WIDTH HEIGHT (on $DISPLAY) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

enum { kDark = 16 };  // luma, 0 ... 255, at or below which a pixel is background

struct Reading {
  double seconds;
  int white;
  long lit;
};

static int64_t NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (int64_t)now.tv_sec * 1000000000 + now.tv_nsec;
}

static unsigned Luma(uint32_t pixel) {
  return (77 * ((pixel >> 16) & 0xff) + 150 * ((pixel >> 8) & 0xff) + 29 * (pixel & 0xff)) >> 8;
}

int main(int argc, char** argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: grab_screen SECONDS PERIOD_US FLASH X Y WIDTH HEIGHT\n");
    return 2;
  }
  const double seconds = atof(argv[1]);
  const int64_t period = atol(argv[2]) * 1000;
  const int flash = atoi(argv[3]), x0 = atoi(argv[4]), y0 = atoi(argv[5]);
  const int width = atoi(argv[6]), height = atoi(argv[7]);
  if (seconds <= 0 || period <= 0 || flash < 0 || x0 < 0 || y0 < 0 || width <= 0 || height <= 0) {
    fprintf(stderr, "grab_screen: bad arguments\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "grab_screen: cannot open the display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  const int right = x0 + width > flash + 1 ? x0 + width : flash + 1;
  const int bottom = y0 + height > flash + 1 ? y0 + height : flash + 1;
  const long count = (long)(seconds * 1e9 / (double)period);
  struct Reading* readings = calloc((size_t)count + 1, sizeof *readings);
  if (!readings) return 1;
  long done = 0;
  int64_t due = NowNs();
  const int64_t end = due + count * period;
  for (; due < end && done < count; ++done) {
    const struct timespec at = {due / 1000000000, due % 1000000000};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL);
    const int64_t before = NowNs();
    XImage* image = XGetImage(display, root, 0, 0, (unsigned)right, (unsigned)bottom, AllPlanes, ZPixmap);
    const int64_t after = NowNs();
    if (!image) {
      fprintf(stderr, "grab_screen: the server gave no picture\n");
      return 1;
    }
    if (image->bits_per_pixel != 32) {
      fprintf(stderr, "grab_screen: %d bits a pixel, not 32\n", image->bits_per_pixel);
      return 1;
    }
    long lit = 0;
    for (int y = y0; y < y0 + height; ++y) {
      const uint32_t* row = (const uint32_t*)(image->data + (long)y * image->bytes_per_line);
      for (int x = x0; x < x0 + width; ++x) lit += Luma(row[x]) > kDark;
    }
    const uint32_t* flashRow = (const uint32_t*)(image->data + (long)flash * image->bytes_per_line);
    readings[done] =
        (struct Reading){(double)(before + (after - before) / 2) / 1e9, Luma(flashRow[flash]) > 128, lit};
    XDestroyImage(image);
    due += period;
    const int64_t now = NowNs();
    if (due < now) due += (now - due) / period * period + period;  // readings missed: the next slot ahead
  }
  for (long i = 0; i < done; ++i)
    printf("%.6f %d %ld\n", readings[i].seconds, readings[i].white, readings[i].lit);
  free(readings);
  XCloseDisplay(display);
  return 0;
}
