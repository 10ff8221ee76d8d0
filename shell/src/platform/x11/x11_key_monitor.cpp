#include "platform/x11/x11_key_monitor.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <glib.h>

#include "platform/x11/x_event_source.h"

namespace qf {

Result<std::unique_ptr<X11KeyMonitor>> X11KeyMonitor::open(const char* display_name) {
  Display* display = XOpenDisplay(display_name);
  if (!display) return Error{"cannot open the X display for the key monitor"};
  return std::unique_ptr<X11KeyMonitor>(new X11KeyMonitor(display));
}

X11KeyMonitor::~X11KeyMonitor() {
  stop_repeating();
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
  key_timing_ = g_getenv("QF_KEY_TIMING") != nullptr;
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
    if (key_timing_) {
      // The X server's clock and GLib's monotonic clock are both the system's monotonic clock,
      // so the two times show how long the event waited before the shell read it.
      g_printerr("[key-timing] raw key %u %s: server %lu ms, read %.1f ms\n", keycode,
                 pressed ? "press" : "release", static_cast<unsigned long>(raw->time),
                 g_get_monotonic_time() / 1000.0);
    }
    KeyEvent key_event{classify(keycode), pressed, pressed && down_[keycode]};
    down_[keycode] = pressed;
    XFreeEventData(display_, cookie);
    if (key_event.key == MonitoredKey::kC) {
      // A server that reports repeats itself needs no played ones.
      if (pressed && !key_event.repeat) {
        start_repeating(keycode);
      } else {
        stop_repeating();
      }
    }
    if (handler_) handler_(key_event);
    return;
  }
  XFreeEventData(display_, cookie);
}

void X11KeyMonitor::start_repeating(unsigned int keycode) {
  stop_repeating();
  XKeyboardState keyboard;
  XGetKeyboardControl(display_, &keyboard);
  bool key_repeats = keyboard.auto_repeats[keycode / 8] & (1u << (keycode % 8));
  if (!keyboard.global_auto_repeat || !key_repeats) return;
  unsigned int delay_ms = 0, interval_ms = 0;
  if (!XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay_ms, &interval_ms) || delay_ms == 0 ||
      interval_ms == 0) {
    return;
  }
  repeat_keycode_ = keycode;
  repeat_interval_ms_ = interval_ms;
  repeat_source_ = g_timeout_add(delay_ms, reinterpret_cast<GSourceFunc>(repeat_cb), this);
}

void X11KeyMonitor::stop_repeating() {
  if (repeat_source_ != 0) g_source_remove(repeat_source_);
  repeat_source_ = 0;
}

int X11KeyMonitor::repeat_cb(void* data) {
  auto* self = static_cast<X11KeyMonitor*>(data);
  if (!self->down_[self->repeat_keycode_]) {
    self->repeat_source_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (self->handler_) self->handler_(KeyEvent{MonitoredKey::kC, true, true});
  // After the first repeat the interval applies; re-arm with it.
  self->repeat_source_ =
      g_timeout_add(self->repeat_interval_ms_, reinterpret_cast<GSourceFunc>(repeat_cb), self);
  return G_SOURCE_REMOVE;
}

}  // namespace qf
