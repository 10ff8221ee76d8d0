// Runs an Xlib connection's events on the GLib main loop.
#pragma once

#include <functional>

#include <X11/Xlib.h>
#include <glib.h>

namespace qf {

// Dispatches every event of `display` to `handler` on the thread-default main context. Events
// that Xlib has already read into its queue (during an XSync, for example) are dispatched too,
// not only those still waiting on the socket. Destroy the returned source before closing the
// display.
GSource* attach_x_event_source(Display* display, std::function<void(XEvent&)> handler);

// Catches the X errors of `display` between construction and finish(), so that a refused
// request becomes a value instead of Xlib's default handler ending the process. Errors of other
// connections still reach the handler that was installed before.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits until the server has answered every request so far; returns the first error code
  // seen (0 for none).
  int finish();

 private:
  Display* display_;
  XErrorHandler previous_;
  bool finished_ = false;
};

}  // namespace qf
