#include "platform/gtk/x11_lost_windows.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <gdk/gdkx.h>

namespace qf {
namespace {

XErrorHandler gdk_handler = nullptr;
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

}  // namespace

void tolerate_lost_windows(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || watched_display != nullptr) return;
  watched_display = gdk_x11_display_get_xdisplay(display);
  // Requests already sent are answered under the handler they were sent under.
  XSync(watched_display, False);
  gdk_handler = XSetErrorHandler(on_x_error);
}

}  // namespace qf
