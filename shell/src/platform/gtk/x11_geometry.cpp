/*
 * X11 helpers for window geometry and waiting. One reads a window's client rectangle, mapped state
 * and window-manager frame extents. One forces a round trip to the server. One runs the GLib main
 * loop until a condition holds or a time limit passes. One gives the serial of the next request,
 * so a caller can note it before sending requests.
 */
#include "platform/gtk/x11_geometry.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace qf {

Result<FrameGeometry> read_frame_geometry(GdkWindow* window) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return Error{"not an X11 window"};
  GdkDisplay* display = gdk_window_get_display(window);
  Display* xdisplay = GDK_DISPLAY_XDISPLAY(display);
  ::Window xid = GDK_WINDOW_XID(window);

  FrameGeometry geometry;
  // The trap keeps errors about a window that has already gone from reaching GDK's default
  // handler; they are counted when the trap is popped below.
  gdk_x11_display_error_trap_push(display);
  XWindowAttributes attributes{};
  bool known = XGetWindowAttributes(xdisplay, xid, &attributes) != 0;
  int x = 0, y = 0;
  ::Window child = None;
  if (known) {
    // Translating the client's (0, 0) into root coordinates gives its position on the screen.
    XTranslateCoordinates(xdisplay, xid, attributes.root, 0, 0, &x, &y, &child);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    Atom extents = gdk_x11_get_xatom_by_name_for_display(display, "_NET_FRAME_EXTENTS");
    // The four values are left, right, top and bottom. When the property is absent or malformed,
    // those fields keep their initial values.
    if (XGetWindowProperty(xdisplay, xid, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
      // Format-32 properties come back as longs whatever the server's word size.
      const long* values = reinterpret_cast<const long*>(data);
      geometry.left = static_cast<int>(values[0]);
      geometry.right = static_cast<int>(values[1]);
      geometry.top = static_cast<int>(values[2]);
      geometry.bottom = static_cast<int>(values[3]);
    }
    if (data) XFree(data);
  }
  // Any X error while trapped discards the whole result, including extents already read.
  if (gdk_x11_display_error_trap_pop(display) != 0 || !known) {
    return Error{"the X server no longer knows the window"};
  }
  geometry.client_origin = {x, y};
  geometry.client_size = {attributes.width, attributes.height};
  geometry.viewable = attributes.map_state == IsViewable;
  return geometry;
}

void sync_with_x_server(GdkDisplay* display) {
  // XSync with False waits until the server has handled every request without dropping queued
  // events.
  if (display && GDK_IS_X11_DISPLAY(display)) XSync(GDK_DISPLAY_XDISPLAY(display), False);
}

bool wait_running_main_loop(GdkDisplay* display, const std::function<bool()>& done,
                            std::chrono::milliseconds limit) {
  // Flushing sends pending requests so that their answers can arrive while waiting.
  if (display) gdk_display_flush(display);
  if (done()) return true;
  bool expired = false;
  guint timer = g_timeout_add(
      static_cast<guint>(limit.count()),
      [](gpointer flag) {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &expired);
  bool held = false;
  while (!(held = done()) && !expired) g_main_context_iteration(nullptr, TRUE);
  // An expired timer already removed itself by returning G_SOURCE_REMOVE, so only a live one is
  // removed.
  if (!expired) g_source_remove(timer);
  return held;
}

unsigned long next_request_serial(GdkDisplay* display) {
  if (!display || !GDK_IS_X11_DISPLAY(display)) return 0;
  // Non-X11 displays give 0.
  return NextRequest(GDK_DISPLAY_XDISPLAY(display));
}

}  // namespace qf
