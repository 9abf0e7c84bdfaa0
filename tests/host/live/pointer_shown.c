// SPDX-License-Identifier: GPL-2.0-or-later
/* Tells whether the X server shows a pointer: how many pixels of the cursor
   image it draws now (XFixes) are not wholly transparent, and its size. A
   program that hides its pointer over a window gives that window a blank
   cursor, so the count is 0 while the pointer is over it.
   usage: pointer_shown (on $DISPLAY); prints "PIXELS WIDTHxHEIGHT" */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "pointer_shown: cannot open the display\n");
    return 1;
  }
  int event_base = 0, error_base = 0;
  if (!XFixesQueryExtension(display, &event_base, &error_base)) {
    fprintf(stderr, "pointer_shown: the X server has no XFIXES\n");
    return 1;
  }
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (!image) {
    fprintf(stderr, "pointer_shown: no cursor image\n");
    return 1;
  }
  /* ARGB words, one an unsigned long, alpha in bits 24 to 31. */
  unsigned long drawn = 0;
  for (unsigned long i = 0; i < (unsigned long)image->width * image->height; ++i) {
    if ((image->pixels[i] >> 24) & 0xff) ++drawn;
  }
  printf("%lu %dx%d\n", drawn, image->width, image->height);
  XFree(image);
  XCloseDisplay(display);
  return 0;
}
