// What the X server says about the program's windows, read with plain Xlib so that checks do not
// go through the shell's own code, and the tools the functional tests drive the server with.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_harness.h"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names, so it comes last.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace qf::testing {

inline Display* xdisplay() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

inline ::Window xid_of(GtkWebWindow* window) {
  return GDK_WINDOW_XID(gtk_widget_get_window(GTK_WIDGET(window->gtk_window())));
}

// The X window that has the keyboard.
inline ::Window input_focus() {
  ::Window focus = None;
  int revert = 0;
  XGetInputFocus(xdisplay(), &focus, &revert);
  return focus;
}

// Whether `window` is `top` or lies inside it (GDK focuses a small child of the top level).
inline bool inside(::Window window, ::Window top) {
  Display* dpy = xdisplay();
  while (window != None && window != PointerRoot) {
    if (window == top) return true;
    ::Window root = None, parent = None, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(dpy, window, &root, &parent, &children, &n)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    window = parent;
  }
  return false;
}

// Runs a command-line tool (xdotool, wmctrl) against this display; true when it succeeded.
inline bool run_tool(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

inline std::string hex_id(::Window window) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%lx", window);
  return text;
}

// Counts the warnings and criticals GLib, GDK, GTK and WebKit log while it lives.
class LogWatch {
 public:
  LogWatch() { previous_ = g_log_set_default_handler(record, this); }
  ~LogWatch() { g_log_set_default_handler(previous_, nullptr); }
  const std::vector<std::string>& problems() const { return problems_; }

 private:
  static void record(const char* domain, GLogLevelFlags level, const char* message, gpointer self) {
    if (level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_ERROR)) {
      static_cast<LogWatch*>(self)->problems_.push_back(std::string(domain ? domain : "") + ": " +
                                                        (message ? message : ""));
    }
  }
  GLogFunc previous_ = nullptr;
  std::vector<std::string> problems_;
};

}  // namespace qf::testing
