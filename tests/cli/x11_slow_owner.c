/* A clipboard owner that misbehaves, for the paste tests: it takes the
 * CLIPBOARD selection, offers TARGET, and answers a request for it by INCR
 *   trickle  one byte a second, for ever (never a stall, never an end)
 *   stall    the announcement of 1000 bytes, then nothing
 *   huge     the announcement of 300 MiB
 * It prints "ready" once it owns the selection and ends when another
 * program takes it, or after 60 s.
 *   x11_slow_owner MODE TARGET
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The requestor may go away mid-transfer: that must not end us. */
static int ignore_error(Display* display, XErrorEvent* error) {
  (void)display;
  (void)error;
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: x11_slow_owner trickle|stall|huge TARGET\n");
    return 2;
  }
  const char* mode = argv[1];
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 1;
  XSetErrorHandler(ignore_error);
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
  Atom targets = XInternAtom(display, "TARGETS", False);
  Atom incr = XInternAtom(display, "INCR", False);
  Atom offered = XInternAtom(display, argv[2], False);
  XSetSelectionOwner(display, clipboard, window, CurrentTime);
  if (XGetSelectionOwner(display, clipboard) != window) return 1;
  printf("ready\n");
  fflush(stdout);

  Window requestor = None;
  Atom property = None;
  int wants_piece = 0;
  const time_t end = time(NULL) + 60;
  while (time(NULL) < end) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == SelectionClear) return 0;
      if (event.type == SelectionRequest) {
        const XSelectionRequestEvent* request = &event.xselectionrequest;
        XEvent reply;
        memset(&reply, 0, sizeof reply);
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = request->requestor;
        reply.xselection.selection = request->selection;
        reply.xselection.target = request->target;
        reply.xselection.property = request->property;
        reply.xselection.time = request->time;
        if (request->target == targets) {
          Atom list[2] = {targets, offered};
          XChangeProperty(display, request->requestor, request->property, XA_ATOM, 32, PropModeReplace,
                          (const unsigned char*)list, 2);
        } else if (request->target == offered) {
          const long size = strcmp(mode, "huge") == 0 ? 300L << 20 : 1000;
          XSelectInput(display, request->requestor, PropertyChangeMask);
          XChangeProperty(display, request->requestor, request->property, incr, 32, PropModeReplace,
                          (const unsigned char*)&size, 1);
          requestor = request->requestor;
          property = request->property;
          wants_piece = 0;
        } else {
          reply.xselection.property = None;
        }
        XSendEvent(display, request->requestor, False, NoEventMask, &reply);
        XFlush(display);
      } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                 event.xproperty.atom == property && event.xproperty.state == PropertyDelete) {
        wants_piece = 1;
      }
    }
    if (wants_piece && strcmp(mode, "trickle") == 0) {
      sleep(1);
      XChangeProperty(display, requestor, property, offered, 8, PropModeReplace, (const unsigned char*)"G", 1);
      XFlush(display);
      wants_piece = 0;
    } else {
      usleep(20000);
    }
  }
  return 0;
}
