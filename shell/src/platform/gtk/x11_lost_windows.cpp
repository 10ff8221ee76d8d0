#include "platform/gtk/x11_lost_windows.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <gdk/gdkx.h>
#include <unistd.h>

#include <cstdlib>

namespace qf {
namespace {

XErrorHandler gdk_handler = nullptr;
XIOErrorHandler gdk_io_handler = nullptr;
Display* watched_display = nullptr;

// Whether `id` was made by this connection: the server hands each client a range of its own.
// Windows that die with one of ours (children GDK and WebKit made and never registered) fall in it.
bool made_here(Display* display, XID id) {
  return id != 0 && (id & ~display->resource_mask) == display->resource_base;
}

int on_x_error(Display* display, XErrorEvent* error) {
  // What a lost window takes with it: the window itself, named as a window or as a drawable, its
  // pixmaps, and what extensions made on it (a picture for drawing, say).
  const bool gone = error->error_code == BadWindow || error->error_code == BadDrawable ||
                    error->error_code == BadPixmap || error->error_code >= 128;
  if (gone && display == watched_display && made_here(display, error->resourceid)) return 0;
  return gdk_handler ? gdk_handler(display, error) : 0;
}

// The connection to the X server is gone. Either the server went away, or another client ended
// this one's connection (`xkill` on one of its windows, which takes every window of the program at
// once). The second is a user closing the program: it ends as a close of the main window does,
// with status 0. The first is a failure and stays one (GDK's handler reports it, status 1).
// Nothing can be sent on the lost connection, so the process ends here without further teardown;
// the web engine's helper processes end when their connection to this process closes.
int on_io_error(Display* display) {
  if (display == watched_display) {
    // A new connection to the same display answers whether the server is still there.
    if (Display* probe = XOpenDisplay(DisplayString(display))) {
      XCloseDisplay(probe);
      static constexpr char kLine[] =
          "The X server ended this program's connection (its windows were killed by another "
          "client); ending as a close does\n";
      // write(2): this runs in the middle of an X call, where no stream lock may be taken safely.
      [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
      std::_Exit(0);
    }
  }
  if (gdk_io_handler) return gdk_io_handler(display);
  std::_Exit(1);
}

}  // namespace

void tolerate_lost_windows(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || watched_display != nullptr) return;
  watched_display = gdk_x11_display_get_xdisplay(display);
  // Requests already sent are answered under the handler they were sent under.
  XSync(watched_display, False);
  gdk_handler = XSetErrorHandler(on_x_error);
  gdk_io_handler = XSetIOErrorHandler(on_io_error);
}

}  // namespace qf
