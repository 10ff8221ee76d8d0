#include "platform/gtk/x11_lost_windows.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <gdk/gdkx.h>

namespace qf {
namespace {

XErrorHandler gdk_handler = nullptr;
GdkDisplay* watched_display = nullptr;

int on_x_error(Display* xdisplay, XErrorEvent* error) {
  // A drawing request (a pixmap for the window, say) names the window as a drawable.
  const bool lost = error->error_code == BadWindow || error->error_code == BadDrawable;
  if (lost && watched_display != nullptr &&
      gdk_x11_display_get_xdisplay(watched_display) == xdisplay &&
      gdk_x11_window_lookup_for_display(watched_display, error->resourceid) != nullptr) {
    return 0;
  }
  return gdk_handler ? gdk_handler(xdisplay, error) : 0;
}

}  // namespace

void tolerate_lost_windows(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || watched_display != nullptr) return;
  watched_display = display;
  // Requests already sent are answered under the handler they were sent under.
  XSync(gdk_x11_display_get_xdisplay(display), False);
  gdk_handler = XSetErrorHandler(on_x_error);
}

}  // namespace qf
