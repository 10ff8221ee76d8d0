#include "platform/x11/x11_key_monitor.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

#include "platform/x11/x_event_source.h"

namespace qf {

Result<std::unique_ptr<X11KeyMonitor>> X11KeyMonitor::open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display) return Error{"cannot open the X display for the key monitor"};
  return std::unique_ptr<X11KeyMonitor>(new X11KeyMonitor(display));
}

X11KeyMonitor::~X11KeyMonitor() {
  if (source_) {
    g_source_destroy(source_);
    g_source_unref(source_);
  }
  XCloseDisplay(display_);
}

Outcome X11KeyMonitor::install(KeyEventHandler handler) {
  if (source_) return Error{"the key monitor is already installed"};
  int event_base = 0, error_base = 0;
  if (!XQueryExtension(display_, "XInputExtension", &xi_opcode_, &event_base, &error_base)) {
    return Error{"the X server has no XInput extension"};
  }
  // Raw events reach the root window whoever has the focus or a grab from XInput 2.1 on.
  int major = 2, minor = 2;
  if (XIQueryVersion(display_, &major, &minor) != Success || major < 2 ||
      (major == 2 && minor < 1)) {
    return Error{"the X server's XInput is older than 2.1"};
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawKeyPress);
  XISetMask(bits, XI_RawKeyRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XErrorTrap trap(display_);
  XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
  if (int code = trap.finish(); code != 0) {
    return Error{"the X server refused raw key events (error " + std::to_string(code) + ")"};
  }
  handler_ = std::move(handler);
  source_ = attach_x_event_source(display_, [this](XEvent& event) { handle_event(event); });
  return {};
}

MonitoredKey X11KeyMonitor::classify(unsigned int keycode) const {
  KeySym sym = XkbKeycodeToKeysym(display_, static_cast<::KeyCode>(keycode), 0, 0);
  if (sym == XK_Alt_L) return MonitoredKey::kOptionLeft;
  if (sym == XK_Alt_R) return MonitoredKey::kOptionRight;
  if (sym == XK_c) return MonitoredKey::kC;
  if (IsModifierKey(sym)) return MonitoredKey::kOtherModifier;
  return MonitoredKey::kOther;
}

void X11KeyMonitor::handle_event(XEvent& event) {
  XGenericEventCookie* cookie = &event.xcookie;
  if (cookie->type != GenericEvent || cookie->extension != xi_opcode_) return;
  if (!XGetEventData(display_, cookie)) return;
  if (cookie->evtype == XI_RawKeyPress || cookie->evtype == XI_RawKeyRelease) {
    auto* raw = static_cast<XIRawEvent*>(cookie->data);
    unsigned int keycode = static_cast<unsigned int>(raw->detail) & 0xff;
    bool pressed = cookie->evtype == XI_RawKeyPress;
    KeyEvent key_event{classify(keycode), pressed, pressed && down_[keycode]};
    down_[keycode] = pressed;
    XFreeEventData(display_, cookie);
    if (handler_) handler_(key_event);
    return;
  }
  XFreeEventData(display_, cookie);
}

}  // namespace qf
