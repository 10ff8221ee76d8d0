// Window geometry as the X server holds it right now, and waiting for the server and the window
// manager to carry out a request. GDK's own copies of positions and sizes change only when it
// handles the ConfigureNotify events later on the main loop, so reads here go to the server.
#pragma once

#include <gdk/gdk.h>

#include <chrono>
#include <functional>

#include "base/result.h"
#include "platform/window_system.h"

namespace qf {

// A top-level window's client area and the window manager's frame around it, in X pixels (the
// physical pixels of the desktop).
struct FrameGeometry {
  Position client_origin;
  Size client_size;
  int left = 0, right = 0, top = 0, bottom = 0;  // _NET_FRAME_EXTENTS
  bool viewable = false;

  Position outer_origin() const { return {client_origin.x - left, client_origin.y - top}; }
  Size outer_size() const {
    return {client_size.width + left + right, client_size.height + top + bottom};
  }
};

// Reads `window`'s geometry from the X server. Fails when `window` is not an X11 window or the
// server no longer knows it.
Result<FrameGeometry> read_frame_geometry(GdkWindow* window);

// A round trip: returns once the X server has handled every request sent so far. What the window
// manager does about them comes later.
void sync_with_x_server(GdkDisplay* display);

// Sends the requests made so far, then runs the main loop until `done` holds or `limit` passes;
// returns whether it held. Pages, hot keys and streams go on meanwhile, so a window manager that
// is slow to answer (or never does) holds up only the caller.
bool wait_running_main_loop(GdkDisplay* display, const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::milliseconds(500));

// The serial number the next request on `display` gets. An event whose serial is at least this
// one was generated after the server handled that request.
unsigned long next_request_serial(GdkDisplay* display);

}  // namespace qf
