#include "platform/x11/x_event_source.h"

namespace qf {
namespace {

struct XEventSource {
  GSource source;
  Display* display;
  GPollFD poll;
  std::function<void(XEvent&)>* handler;
};

gboolean prepare_cb(GSource* source, gint* timeout) {
  *timeout = -1;
  return XPending(reinterpret_cast<XEventSource*>(source)->display) > 0;
}

gboolean check_cb(GSource* source) {
  auto* x = reinterpret_cast<XEventSource*>(source);
  if (!(x->poll.revents & G_IO_IN)) return XQLength(x->display) > 0;
  return XPending(x->display) > 0;
}

gboolean dispatch_cb(GSource* source, GSourceFunc, gpointer) {
  auto* x = reinterpret_cast<XEventSource*>(source);
  while (XPending(x->display) > 0) {
    XEvent event;
    XNextEvent(x->display, &event);
    (*x->handler)(event);
  }
  return G_SOURCE_CONTINUE;
}

void finalize_cb(GSource* source) {
  delete reinterpret_cast<XEventSource*>(source)->handler;
}

GSourceFuncs X_EVENT_SOURCE_FUNCS = {prepare_cb,  check_cb, dispatch_cb,
                                     finalize_cb, nullptr,  nullptr};

// The connection whose errors are being caught, the first error code seen, and the handler that
// was installed before. Xlib's error handler is process-wide, so these are too; every X call of
// the shell happens on the main thread.
Display* TRAPPED_DISPLAY = nullptr;
int TRAPPED_ERROR = 0;
XErrorHandler PREVIOUS_HANDLER = nullptr;

int trap_cb(Display* display, XErrorEvent* error) {
  if (display == TRAPPED_DISPLAY) {
    if (TRAPPED_ERROR == 0) TRAPPED_ERROR = error->error_code;
    return 0;
  }
  return PREVIOUS_HANDLER ? PREVIOUS_HANDLER(display, error) : 0;
}

}  // namespace

GSource* attach_x_event_source(Display* display, std::function<void(XEvent&)> handler) {
  GSource* source = g_source_new(&X_EVENT_SOURCE_FUNCS, sizeof(XEventSource));
  auto* x = reinterpret_cast<XEventSource*>(source);
  x->display = display;
  x->handler = new std::function<void(XEvent&)>(std::move(handler));
  x->poll.fd = ConnectionNumber(display);
  x->poll.events = G_IO_IN | G_IO_HUP | G_IO_ERR;
  x->poll.revents = 0;
  g_source_add_poll(source, &x->poll);
  g_source_set_name(source, "qf-x11-events");
  g_source_attach(source, nullptr);
  return source;
}

XErrorTrap::XErrorTrap(Display* display) : display_(display) {
  // Errors of earlier requests belong to their own callers, not to this trap.
  XSync(display_, False);
  TRAPPED_DISPLAY = display_;
  TRAPPED_ERROR = 0;
  previous_ = XSetErrorHandler(trap_cb);
  PREVIOUS_HANDLER = previous_;
}

XErrorTrap::~XErrorTrap() {
  if (!finished_) finish();
}

int XErrorTrap::finish() {
  XSync(display_, False);
  int code = TRAPPED_ERROR;
  if (!finished_) {
    XSetErrorHandler(previous_);
    TRAPPED_DISPLAY = nullptr;
    PREVIOUS_HANDLER = nullptr;
    finished_ = true;
  }
  return code;
}

}  // namespace qf
