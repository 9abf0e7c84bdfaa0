// SPDX-License-Identifier: GPL-2.0-or-later
/* Drops files on a window as a file manager does, through the X drag and
   drop protocol (XDND): enter, position, drop, then the list of file: URIs
   handed over as the selection when the window asks for it.
   usage: drop_files WINDOW_ID PATH... (on $DISPLAY); exits 0 once the
   window says it has finished with the drop */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Plays the source side of one drag and drop: it puts the file list together and claims the
// selection first, then sends enter and position, and leaves the rest to an event loop. The loop
// reacts to what the target sends back: a status that accepts leads to the drop, a selection
// request is answered with the list, and the finished message ends the run with 0. The selection
// has to be owned before the target hears of the drag, since it may ask for the data from then on.
static Atom atom(Display* display, const char* name) { return XInternAtom(display, name, False); }

static void send(Display* display, Window target, Window source, const char* type, long l2, long l3, long l4) {
  XEvent event = {0};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = atom(display, type);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)source;
  // XdndEnter carries the protocol version in its top byte, so 5 becomes 0x05000000. Bit 0 stays
  // clear, which says the types offered are in the message itself, here the one in l2.
  event.xclient.data.l[1] = strcmp(type, "XdndEnter") == 0 ? (5L << 24) : 0;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  // With an empty event mask the server hands the event to the client that created the target
  // window, whatever events that client selected.
  XSendEvent(display, target, False, NoEventMask, &event);
  XFlush(display);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: drop_files WINDOW_ID PATH...\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "drop_files: cannot open the display\n");
    return 1;
  }
  // Base 0 takes the id in decimal or, with 0x in front, in hexadecimal.
  const Window target = (Window)strtoul(argv[1], NULL, 0);
  // Never mapped: it only owns the selection and gives the target an address for its replies.
  const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  const Atom uris = atom(display, "text/uri-list");
  char list[8192] = "";
  for (int i = 2; i < argc; ++i) {
    strncat(list, "file://", sizeof list - strlen(list) - 1);
    strncat(list, argv[i], sizeof list - strlen(list) - 1);
    strncat(list, "\r\n", sizeof list - strlen(list) - 1);
  }
  XSetSelectionOwner(display, atom(display, "XdndSelection"), source, CurrentTime);

  XWindowAttributes where;
  XGetWindowAttributes(display, target, &where);
  int x = 0, y = 0;
  Window child;
  // XdndPosition takes root window coordinates, so the middle of the target is translated to them.
  // They travel in one word, x in the upper 16 bits: 500,300 is sent as 500 * 65536 + 300 =
  // 32768300.
  XTranslateCoordinates(display, target, DefaultRootWindow(display), where.width / 2, where.height / 2, &x, &y,
                        &child);
  send(display, target, source, "XdndEnter", (long)uris, 0, 0);
  send(display, target, source, "XdndPosition", ((long)x << 16) | y, CurrentTime,
       (long)atom(display, "XdndActionCopy"));

  const time_t until = time(NULL) + 10;
  int dropped = 0;
  while (time(NULL) < until) {
    // XNextEvent blocks while the queue is empty, which would keep the deadline from being
    // noticed, so the queue is polled every 10 ms instead.
    if (!XPending(display)) {
      struct timespec pause = {0, 10000000};
      nanosleep(&pause, NULL);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    // A target may send more than one status; the flag keeps a later one from causing a second
    // drop.
    if (event.type == ClientMessage && event.xclient.message_type == atom(display, "XdndStatus") && !dropped) {
      if (!(event.xclient.data.l[1] & 1)) {
        fprintf(stderr, "drop_files: the window does not take the drop\n");
        return 1;
      }
      send(display, target, source, "XdndDrop", CurrentTime, 0, 0);
      dropped = 1;
    } else if (event.type == SelectionRequest) {
      const XSelectionRequestEvent* request = &event.xselectionrequest;
      XEvent reply = {0};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request->requestor;
      reply.xselection.selection = request->selection;
      reply.xselection.target = request->target;
      reply.xselection.time = request->time;
      // None tells the requestor it was refused, and stays so for any target type but the URI
      // list.
      reply.xselection.property = None;
      if (request->target == uris) {
        // The data must be in the property before the notification goes out, because the requestor
        // reads it on being notified.
        XChangeProperty(display, request->requestor, request->property, uris, 8, PropModeReplace,
                        (const unsigned char*)list, (int)strlen(list));
        reply.xselection.property = request->property;
      }
      XSendEvent(display, request->requestor, False, NoEventMask, &reply);
      XFlush(display);
    } else if (event.type == ClientMessage && event.xclient.message_type == atom(display, "XdndFinished")) {
      XCloseDisplay(display);
      return 0;
    }
  }
  fprintf(stderr, "drop_files: the window did not finish with the drop within 10 s\n");
  return 1;
}
