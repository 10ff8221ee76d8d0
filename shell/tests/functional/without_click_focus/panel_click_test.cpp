// The click into the floating panel that gives it the keyboard, under a window manager that
// raises a clicked window without focusing it (scripts/with-xvfb --openbox-config with the
// openbox-rc.xml beside this file). A window manager that focuses on click would hand the panel
// the keyboard itself and hide a click the panel ignores.
#include <string>
#include <vector>

#include "support/app_harness.h"
#include "support/x11_checks.h"

// Xlib's macros clash with GoogleTest's names, so it comes last.
#include <X11/Xatom.h>

namespace qf {
namespace {

using testing::AppHarness;
using testing::hex_id;
using testing::input_focus;
using testing::inside;
using testing::pump_until;
using testing::run_tool;
using testing::xdisplay;
using testing::xid_of;
using namespace std::chrono_literals;

bool has_net_wm_state(::Window window, const char* name) {
  Display* dpy = xdisplay();
  Atom wanted = XInternAtom(dpy, name, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(dpy, window, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False,
                         XA_ATOM, &type, &format, &count, &remaining, &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == wanted;
    XFree(data);
  }
  return found;
}

// Waits until the window manager has handled everything sent to it before: it handles requests
// in the order they reach it, so once a marker asked for now shows on `window`, it is done.
void wait_for_window_manager(::Window window) {
  std::string id = hex_id(window);
  ASSERT_TRUE(run_tool("wmctrl -i -r " + id + " -b add,modal"));
  ASSERT_TRUE(pump_until([&] { return has_net_wm_state(window, "_NET_WM_STATE_MODAL"); }, 5s));
  ASSERT_TRUE(run_tool("wmctrl -i -r " + id + " -b remove,modal"));
  ASSERT_TRUE(pump_until([&] { return !has_net_wm_state(window, "_NET_WM_STATE_MODAL"); }, 5s));
}

// The centre of `window` on the screen.
std::string centre_of(::Window window) {
  Display* dpy = xdisplay();
  XWindowAttributes attributes{};
  XGetWindowAttributes(dpy, window, &attributes);
  int x = 0, y = 0;
  ::Window child = None;
  XTranslateCoordinates(dpy, window, attributes.root, attributes.width / 2, attributes.height / 2,
                        &x, &y, &child);
  return std::to_string(x) + " " + std::to_string(y);
}

TEST(PanelClickTest, AClickIntoThePanelTakesTheKeyboardTheWindowManagerWouldNotGiveIt) {
  AppHarness harness;
  ASSERT_NO_FATAL_FAILURE(harness.start());
  GtkWebWindow* main = harness.shell().web_window("main");
  ::Window main_id = xid_of(main);

  // This window manager gives a clicked window nothing: a click into a plain window of this
  // process leaves the keyboard with the main window.
  GtkWidget* probe = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(probe), 200, 100);
  gtk_window_move(GTK_WINDOW(probe), 1650, 50);
  gtk_widget_show_all(probe);
  ::Window probe_id = GDK_WINDOW_XID(gtk_widget_get_window(probe));
  // The window manager may focus the new window once it has put it on the screen (or decline to,
  // to keep the keyboard with a window used more recently): activate it, so that the main window's
  // activation below is the last word either way.
  ASSERT_TRUE(pump_until(
      [&] {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(xdisplay(), probe_id, &attributes) &&
               attributes.map_state == IsViewable;
      },
      5s));
  ASSERT_TRUE(run_tool("xdotool windowactivate --sync " + hex_id(probe_id)));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), probe_id); }, 5s));
  ASSERT_TRUE(run_tool("xdotool windowactivate --sync " + hex_id(main_id)));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), main_id); }, 5s));
  ASSERT_TRUE(run_tool("xdotool mousemove " + centre_of(probe_id) + " click 1"));
  ASSERT_NO_FATAL_FAILURE(wait_for_window_manager(probe_id));
  ASSERT_TRUE(inside(input_focus(), main_id))
      << "the window manager focuses clicked windows; this test needs one that does not (focus "
      << hex_id(input_focus()) << ", probe " << hex_id(probe_id) << ", main " << hex_id(main_id)
      << ")";
  gtk_widget_destroy(probe);

  auto opened = harness.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(opened.ok) << opened.error;
  ASSERT_TRUE(harness.wait_for_page("floater"));
  GtkWebWindow* panel = harness.shell().web_window("floater");
  ::Window panel_id = xid_of(panel);
  ASSERT_TRUE(harness
                  .eval("floater",
                        "window.__typed = '';"
                        "document.addEventListener('keydown', e => window.__typed += e.key);"
                        "return true;")
                  .ok());

  // Opening the panel made it key. Hand the keyboard back to the main window with the pointer
  // away from the panel, so that the pointer entering it is the only thing that can make it key
  // again: the wait below then also waits until the entry has been handled. An entry still queued
  // when the keyboard moves away would make the panel key after the switch, without any click.
  ASSERT_TRUE(run_tool("xdotool mousemove 10 10"));
  ASSERT_TRUE(main->set_focus());
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), main_id); }, 5s));
  ASSERT_TRUE(run_tool("xdotool mousemove 960 990"));  // Over the collapsed panel.
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), panel_id); }, 5s))
      << "the pointer entering the panel did not make it key";

  // Another application takes the keyboard, activated through the window manager as a keyboard
  // switch does, while the pointer stays over the panel.
  ASSERT_TRUE(run_tool("xdotool windowactivate --sync " + hex_id(main_id)));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), main_id); }, 5s));
  // Everything the switch set off has been handled, and the keyboard stayed where it went.
  ASSERT_NO_FATAL_FAILURE(wait_for_window_manager(main_id));
  ASSERT_TRUE(harness.eval("floater", "return true;").ok());
  ASSERT_TRUE(inside(input_focus(), main_id))
      << "the keyboard went back to " << hex_id(input_focus()) << " before the click (panel "
      << hex_id(panel_id) << ", main " << hex_id(main_id) << ")";

  ASSERT_TRUE(run_tool("xdotool click 1"));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), panel_id); }, 5s))
      << "the click did not give the panel the keyboard";
  ASSERT_TRUE(run_tool("xdotool key w"));
  ASSERT_TRUE(pump_until(
      [&] {
        auto typed = harness.eval("floater", "return window.__typed;");
        return typed && typed.value() == "w";
      },
      5s))
      << "the key did not reach the panel's page";
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
