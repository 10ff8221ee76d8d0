// The floating panel in the real shell under an X server with a window manager: where it
// appears, how it changes size, the hot-key actions and the events the pages receive, and how it
// takes and returns the keyboard.
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "floater/actions.h"
#include "support/app_harness.h"
#include "support/x11_checks.h"

// Xlib's macros (None, Bool, Status) clash with GoogleTest's names, so it comes last, with the
// panel service that includes it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include "platform/gtk/gtk_panel_service.h"

namespace qf {
namespace {

using testing::AppHarness;
using testing::hex_id;
using testing::input_focus;
using testing::inside;
using testing::LogWatch;
using testing::pump_until;
using testing::run_tool;
using testing::xdisplay;
using testing::xid_of;
using namespace std::chrono_literals;

// What the X server says about a top-level window, read with plain Xlib so the checks do not go
// through the shell's own geometry code.
struct XWindowState {
  Position position;
  Size size;
  bool viewable = false;
  std::vector<std::string> net_wm_state;
  bool accepts_input = true;
  std::optional<std::uint32_t> desktop;  // _NET_WM_DESKTOP; 0xFFFFFFFF means every workspace.

  bool has_state(const std::string& atom) const {
    return std::find(net_wm_state.begin(), net_wm_state.end(), atom) != net_wm_state.end();
  }
};

XWindowState x_state(GtkWebWindow* window) {
  Display* dpy = xdisplay();
  ::Window xid = xid_of(window);
  XWindowState state;
  XWindowAttributes attributes{};
  XGetWindowAttributes(dpy, xid, &attributes);
  ::Window child = None;
  XTranslateCoordinates(dpy, xid, attributes.root, 0, 0, &state.position.x, &state.position.y,
                        &child);
  state.size = {attributes.width, attributes.height};
  state.viewable = attributes.map_state == IsViewable;

  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_STATE", False), 0, 64, False, XA_ATOM,
                         &type, &format, &count, &remaining, &data) == Success &&
      data) {
    auto* atoms = reinterpret_cast<Atom*>(data);
    for (unsigned long i = 0; i < count; ++i) {
      char* name = XGetAtomName(dpy, atoms[i]);
      state.net_wm_state.emplace_back(name);
      XFree(name);
    }
    XFree(data);
  }
  data = nullptr;
  if (XGetWindowProperty(dpy, xid, XInternAtom(dpy, "_NET_WM_DESKTOP", False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      data) {
    // Format-32 items arrive as (sign-extended) longs.
    if (count == 1) state.desktop = static_cast<std::uint32_t>(*reinterpret_cast<long*>(data));
    XFree(data);
  }
  if (XWMHints* hints = XGetWMHints(dpy, xid)) {
    if (hints->flags & InputHint) state.accepts_input = hints->input;
    XFree(hints);
  }
  return state;
}

// How many unblocked handlers are connected to `signal` of `instance`. GObject lists no handlers,
// so each one found is blocked to find the next, and all are unblocked afterwards.
std::size_t connected_handlers(gpointer instance, const char* signal) {
  guint id = g_signal_lookup(signal, G_OBJECT_TYPE(instance));
  std::vector<gulong> found;
  auto match = static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_UNBLOCKED);
  while (gulong handler =
             g_signal_handler_find(instance, match, id, 0, nullptr, nullptr, nullptr)) {
    g_signal_handler_block(instance, handler);
    found.push_back(handler);
  }
  for (gulong handler : found) g_signal_handler_unblock(instance, handler);
  return found.size();
}

class FloaterTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(harness_.start()); }

  // Opens the panel from the main page and waits until its own page has loaded.
  void open_panel(bool expand) {
    auto opened = harness_.call("main", "open_floater_window", {{"expand", expand}});
    ASSERT_TRUE(opened.ok) << opened.error;
    ASSERT_TRUE(harness_.wait_for_page("floater"));
  }

  GtkWebWindow* panel() { return harness_.shell().web_window("floater"); }

  // Notes in the panel's page every key that reaches it.
  void record_panel_keys() {
    ASSERT_TRUE(harness_
                    .eval("floater",
                          "window.__typed = '';"
                          "document.addEventListener('keydown', e => window.__typed += e.key);"
                          "return true;")
                    .ok());
  }

  // Presses `key` and waits until the panel's page has received it as its only key.
  void type_into_panel(const std::string& key) {
    ASSERT_TRUE(run_tool("xdotool key " + key));
    ASSERT_TRUE(pump_until(
        [&] {
          auto typed = harness_.eval("floater", "return window.__typed;");
          return typed && typed.value() == key;
        },
        5s))
        << "the key did not reach the panel's page";
  }

  void expect_geometry(Position position, Size size) {
    XWindowState state = x_state(panel());
    EXPECT_EQ(state.position.x, position.x);
    EXPECT_EQ(state.position.y, position.y);
    EXPECT_EQ(state.size.width, size.width);
    EXPECT_EQ(state.size.height, size.height);
  }

  AppHarness harness_;
};

// 1920 × 1080 screen at scale 1: collapsed 330 × 128 centred, 24 px above the bottom.
constexpr Position COLLAPSED_AT{795, 928};
constexpr Size COLLAPSED{330, 128};
// Expanded in place: centre x 960 and bottom edge 1056 kept.
constexpr Position EXPANDED_IN_PLACE_AT{680, 576};
constexpr Size EXPANDED{560, 480};

TEST_F(FloaterTest, CollapsedPanelAppearsAtTheBottomCentreAsAPanel) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  expect_geometry(COLLAPSED_AT, COLLAPSED);
  EXPECT_TRUE(harness_.services().panels->is_registered("floater"));
  EXPECT_EQ(harness_.err().find("Failed to convert floater"), std::string::npos) << harness_.err();

  // The window manager has taken the panel flags once it answers with them. Every workspace is
  // the desktop 0xFFFFFFFF (openbox has no _NET_WM_STATE_STICKY).
  ASSERT_TRUE(pump_until(
      [&] {
        XWindowState s = x_state(panel());
        return s.has_state("_NET_WM_STATE_ABOVE") && s.desktop == 0xFFFFFFFFu;
      },
      5s))
      << "panel flags never reached the window manager: "
      << ::testing::PrintToString(x_state(panel()).net_wm_state);
  XWindowState state = x_state(panel());
  EXPECT_TRUE(state.viewable);
  EXPECT_TRUE(state.has_state("_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(state.has_state("_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_FALSE(state.accepts_input) << "the panel must not be focused by the window manager";
  auto title = panel()->title();
  EXPECT_EQ(title.value(), "Floater");
  auto href = harness_.eval("floater", "return location.pathname;");
  EXPECT_EQ(href.value(), "/floater");

  // A second call finds it visible and leaves its size and place alone.
  auto again = harness_.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(again.ok) << again.error;
  expect_geometry(COLLAPSED_AT, COLLAPSED);
  EXPECT_EQ(harness_.shell().windows().size(), 2u);
}

TEST_F(FloaterTest, ExpandInPlaceKeepsTheCentreAndTheBottomEdge) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  // open_floater_window with expand on a visible collapsed panel expands it in place.
  auto opened = harness_.call("main", "open_floater_window", {{"expand", true}});
  ASSERT_TRUE(opened.ok) << opened.error;
  expect_geometry(EXPANDED_IN_PLACE_AT, EXPANDED);

  auto collapsed = harness_.call("floater", "toggle_floater", {{"expanded", false}});
  ASSERT_TRUE(collapsed.ok) << collapsed.error;
  expect_geometry(COLLAPSED_AT, COLLAPSED);

  // Dragged partly off the left edge, then expanded: pulled back onto the monitor.
  ASSERT_TRUE(panel()->set_position({-100, 600}));
  auto expanded = harness_.call("floater", "toggle_floater", {{"expanded", true}});
  ASSERT_TRUE(expanded.ok) << expanded.error;
  expect_geometry({0, 600 + 128 - 480}, EXPANDED);

  // Content growth extends the panel upwards; the bottom edge stays.
  auto grown = harness_.call("floater", "resize_floater_to_content", {{"height", 50}});
  ASSERT_TRUE(grown.ok) << grown.error;
  expect_geometry({0, 600 + 128 - 120}, {560, 120});
}

TEST_F(FloaterTest, ReportModeCoversTheMonitorAndLeavesToTheExpandedSize) {
  ASSERT_NO_FATAL_FAILURE(open_panel(true));
  auto report = harness_.call("floater", "set_floater_report_mode", {{"enabled", true}});
  ASSERT_TRUE(report.ok) << report.error;
  expect_geometry({0, 0}, {1920, 1080});

  auto back = harness_.call("floater", "set_floater_report_mode", {{"enabled", false}});
  ASSERT_TRUE(back.ok) << back.error;
  expect_geometry({680, 1080 - 480 - 24}, EXPANDED);
}

TEST_F(FloaterTest, HiddenPanelComesBackWithItsPreviousSize) {
  ASSERT_NO_FATAL_FAILURE(open_panel(true));
  auto hidden = harness_.call("main", "hide_floater", Json::object());
  ASSERT_TRUE(hidden.ok) << hidden.error;
  EXPECT_FALSE(x_state(panel()).viewable);

  auto shown = harness_.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(shown.ok) << shown.error;
  XWindowState state = x_state(panel());
  EXPECT_TRUE(state.viewable);
  EXPECT_EQ(state.size.width, EXPANDED.width);
  EXPECT_EQ(state.size.height, EXPANDED.height);
}

TEST_F(FloaterTest, ToggleActionExpandsCollapsesAndAsksToLeaveReportMode) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  ASSERT_TRUE(harness_.record_events("main"));
  ASSERT_TRUE(harness_.record_events("floater"));
  ShellServices& services = harness_.services();

  toggle_floater_action(services);
  expect_geometry(EXPANDED_IN_PLACE_AT, EXPANDED);
  ASSERT_TRUE(harness_.wait_for_events("floater", "floater-set-expanded", 1));
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-expanded", 1));

  toggle_floater_action(services);
  expect_geometry(COLLAPSED_AT, COLLAPSED);
  ASSERT_TRUE(harness_.wait_for_events("floater", "floater-set-collapsed", 1));

  ASSERT_TRUE(harness_.call("floater", "set_floater_report_mode", {{"enabled", true}}).ok);
  toggle_floater_action(services);
  ASSERT_TRUE(harness_.wait_for_events("floater", "floater-minimize-report-mode", 1));
  expect_geometry({0, 0}, {1920, 1080});

  // A hidden panel is shown and expanded.
  ASSERT_TRUE(harness_.call("main", "hide_floater", Json::object()).ok);
  toggle_floater_action(services);
  EXPECT_TRUE(x_state(panel()).viewable);
  EXPECT_EQ(x_state(panel()).size.width, EXPANDED.width);
  ASSERT_TRUE(harness_.wait_for_events("floater", "floater-set-expanded", 2));

  Json events = harness_.recorded_events("floater");
  std::vector<std::string> names;
  for (const auto& e : events) {
    EXPECT_EQ(e["payload"], Json(nullptr)) << e.dump();
    names.push_back(e.value("event", ""));
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"floater-set-expanded", "floater-set-collapsed",
                                      "floater-minimize-report-mode", "floater-set-expanded"}));
}

TEST_F(FloaterTest, OpenAndExpandDoesNothingBeforeThePanelExists) {
  ASSERT_TRUE(harness_.record_events("main"));
  open_and_expand_floater(harness_.services());
  EXPECT_EQ(harness_.shell().find_window("floater"), nullptr);
  // Something the page does receive, sent afterwards: by the time it arrives, an expand event
  // would have arrived too.
  ASSERT_TRUE(harness_.services().events->emit_all("probe", Json(nullptr)));
  ASSERT_TRUE(harness_.wait_for_events("main", "probe", 1));
  EXPECT_EQ(harness_.count_events("main", "floater-set-expanded"), 0u);

  // Once it exists (and even when hidden), the same action shows and expands it.
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  ASSERT_TRUE(harness_.call("main", "hide_floater", Json::object()).ok);
  open_and_expand_floater(harness_.services());
  expect_geometry(EXPANDED_IN_PLACE_AT, EXPANDED);
  EXPECT_TRUE(x_state(panel()).viewable);
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-expanded", 1));
}

TEST_F(FloaterTest, PointerOverThePanelTakesTheKeyboardAndLeavingGivesItBack) {
  GtkWebWindow* main = harness_.shell().web_window("main");
  ASSERT_TRUE(main->set_focus());
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s));
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  // Opening makes the panel key; with the pointer away from it, give the keyboard back to the
  // main window so that the pointer has something to take it from.
  ASSERT_TRUE(run_tool("xdotool mousemove 10 10"));
  ASSERT_TRUE(main->set_focus());
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s));

  ASSERT_NO_FATAL_FAILURE(record_panel_keys());
  ASSERT_TRUE(run_tool("xdotool mousemove 960 990"));  // Over the collapsed panel.
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(panel())); }, 5s))
      << "the panel did not take the keyboard";
  ASSERT_NO_FATAL_FAILURE(type_into_panel("q"));

  ASSERT_TRUE(run_tool("xdotool mousemove 200 200"));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s))
      << "the keyboard did not go back to the main window";
}

TEST_F(FloaterTest, PanelStaysOutOfTheTaskBarAndPagerInEveryMode) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  std::string id = hex_id(xid_of(panel()));
  // The window manager handles state requests in the order they reach it: once it shows a
  // marker asked for after a mode change, it has carried out that change's requests too.
  auto expect_listed_nowhere = [&](const std::string& mode) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(run_tool("wmctrl -i -r " + id + " -b add,modal"));
    ASSERT_TRUE(pump_until([&] { return x_state(panel()).has_state("_NET_WM_STATE_MODAL"); }, 5s));
    XWindowState state = x_state(panel());
    EXPECT_TRUE(state.has_state("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(state.has_state("_NET_WM_STATE_SKIP_PAGER"));
    ASSERT_TRUE(run_tool("wmctrl -i -r " + id + " -b remove,modal"));
    ASSERT_TRUE(pump_until([&] { return !x_state(panel()).has_state("_NET_WM_STATE_MODAL"); }, 5s));
  };
  expect_listed_nowhere("collapsed");
  const struct {
    const char* mode;
    const char* window;
    const char* command;
    Json args;
  } steps[] = {
      {"expanded in place", "main", "open_floater_window", {{"expand", true}}},
      {"report", "floater", "set_floater_report_mode", {{"enabled", true}}},
      {"back from report", "floater", "set_floater_report_mode", {{"enabled", false}}},
      {"collapsed again", "floater", "toggle_floater", {{"expanded", false}}},
      {"expanded by toggle", "floater", "toggle_floater", {{"expanded", true}}},
  };
  for (const auto& step : steps) {
    auto done = harness_.call(step.window, step.command, step.args);
    ASSERT_TRUE(done.ok) << step.mode << ": " << done.error;
    expect_listed_nowhere(step.mode);
  }
  toggle_floater_action(harness_.services());  // Collapses it from the hot key.
  expect_listed_nowhere("collapsed by the hot key");
  toggle_floater_action(harness_.services());
  expect_listed_nowhere("expanded by the hot key");
}

TEST_F(FloaterTest, ClickingThePanelTakesTheKeyboardWithThePointerAlreadyOverIt) {
  GtkWebWindow* main = harness_.shell().web_window("main");
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  ASSERT_NO_FATAL_FAILURE(record_panel_keys());
  // Opening made the panel key; with the keyboard back on the main window first, only the
  // pointer's entry can make it key again, so the wait also covers handling the entry. An entry
  // still queued at the switch below would make the panel key without the click.
  ASSERT_TRUE(run_tool("xdotool mousemove 10 10"));
  ASSERT_TRUE(main->set_focus());
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s));
  ASSERT_TRUE(run_tool("xdotool mousemove 960 990"));  // Over the collapsed panel.
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(panel())); }, 5s));
  // Another application takes the keyboard (here: the main window, activated as a keyboard
  // switch would), while the pointer stays where it is.
  ASSERT_TRUE(run_tool("xdotool windowactivate --sync " + hex_id(xid_of(main))));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s));
  ASSERT_TRUE(harness_.eval("floater", "return true;").ok());
  ASSERT_TRUE(inside(input_focus(), xid_of(main))) << "the keyboard left before the click";

  ASSERT_TRUE(run_tool("xdotool click 1"));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(panel())); }, 5s))
      << "the click did not give the panel the keyboard";
  ASSERT_NO_FATAL_FAILURE(type_into_panel("w"));
}

// Stops the window manager for as long as it lives, so that no request to it is answered.
class StoppedWindowManager {
 public:
  StoppedWindowManager() {
    const char* pid = std::getenv("QF_WM_PID");
    pid_ = pid ? std::atoi(pid) : 0;
    stopped_ = pid_ > 0 && kill(pid_, SIGSTOP) == 0;
  }
  ~StoppedWindowManager() {
    if (stopped_) kill(pid_, SIGCONT);
  }
  bool stopped() const { return stopped_; }

 private:
  pid_t pid_ = 0;
  bool stopped_ = false;
};

TEST_F(FloaterTest, MainLoopKeepsRunningWhileTheWindowManagerHasNotAnswered) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  int beats = 0;
  guint heartbeat = g_timeout_add(
      5,
      [](gpointer count) -> gboolean {
        ++*static_cast<int*>(count);
        return G_SOURCE_CONTINUE;
      },
      &beats);
  {
    StoppedWindowManager wm;
    ASSERT_TRUE(wm.stopped()) << "scripts/with-xvfb names the window manager in QF_WM_PID";
    beats = 0;
    ASSERT_TRUE(panel()->set_position({300, 200}));
    EXPECT_GT(beats, 0) << "the main loop stood still while the move was pending";
    beats = 0;
    ASSERT_TRUE(panel()->set_size({400, 300}));
    EXPECT_GT(beats, 0) << "the main loop stood still while the resize was pending";
  }
  g_source_remove(heartbeat);
  // Once the window manager runs again, it carries out what was asked.
  EXPECT_TRUE(pump_until(
      [&] {
        XWindowState state = x_state(panel());
        return state.position.x == 300 && state.position.y == 200 && state.size.width == 400 &&
               state.size.height == 300;
      },
      5s));
}

TEST_F(FloaterTest, AWindowManagerThatMovesThePanelElsewhereIsAnswerEnough) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  // Far off the screen: openbox keeps part of every window on it, so it puts the panel
  // somewhere other than asked, and what the shell reads next is where it really is.
  ASSERT_TRUE(panel()->set_position({5000, 5000}));
  XWindowState state = x_state(panel());
  auto read = panel()->outer_position();
  ASSERT_TRUE(read);
  EXPECT_EQ(read.value(), state.position);
  EXPECT_LT(state.position.x, 1920);
  EXPECT_LT(state.position.y, 1080);
}

TEST_F(FloaterTest, APanelDestroyedUnderTheProgramIsForgottenLikeAClosedOne) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  LogWatch log;
  ASSERT_TRUE(run_tool("xdotool windowclose " + hex_id(xid_of(panel()))));
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s));
  EXPECT_FALSE(harness_.services().panels->is_registered("floater"));
  EXPECT_FALSE(harness_.shell().exit_code().has_value()) << "losing the panel ended the program";

  // It can be opened again, as after a close, and behaves as a panel.
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  expect_geometry(COLLAPSED_AT, COLLAPSED);
  EXPECT_TRUE(harness_.services().panels->is_registered("floater"));
  auto expanded = harness_.call("floater", "toggle_floater", {{"expanded", true}});
  ASSERT_TRUE(expanded.ok) << expanded.error;
  EXPECT_EQ(log.problems(), std::vector<std::string>{});
}

TEST_F(FloaterTest, RequestsAboutAPanelDestroyedByAnotherClientDoNotEndTheProgram) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(panel()->gtk_window()));
  ::Window xid = xid_of(panel());
  // Another client destroys the panel; the program has not read the news yet when it next asks
  // the server about the window (GDK and WebKit do so from their own event handling).
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, xid);
  XSync(other, False);
  XCloseDisplay(other);
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  int x = 0, y = 0;
  // GDK ends the whole process on an X error it does not expect: getting past these lines is the
  // point of the test.
  gdk_window_get_device_position(window, gdk_seat_get_pointer(seat), &x, &y, nullptr);
  gdk_display_sync(gdk_window_get_display(window));
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s));
  EXPECT_FALSE(harness_.shell().exit_code().has_value()) << "losing the panel ended the program";
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  EXPECT_TRUE(harness_.services().panels->is_registered("floater"));
}

TEST_F(FloaterTest, MainWindowDestroyedUnderTheProgramEndsItWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  LogWatch log;
  ASSERT_TRUE(
      run_tool("xdotool windowclose " + hex_id(xid_of(harness_.shell().web_window("main")))));
  ASSERT_TRUE(pump_until([&] { return harness_.shell().exit_code().has_value(); }, 10s))
      << "the program went on without its main window";
  EXPECT_EQ(*harness_.shell().exit_code(), 0);
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s))
      << "the panel outlived the main window";
  EXPECT_EQ(log.problems(), std::vector<std::string>{});
}

TEST_F(FloaterTest, ClosingTheMainWindowWithThePanelOpenEndsWithStatusZero) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  // Through the window manager, as a user's click on the close button does.
  char command[96];
  std::snprintf(command, sizeof command, "wmctrl -i -c %lu",
                xid_of(harness_.shell().web_window("main")));
  ASSERT_TRUE(run_tool(command));
  ASSERT_TRUE(pump_until([&] { return harness_.shell().exit_code().has_value(); }, 10s));
  EXPECT_EQ(*harness_.shell().exit_code(), 0);
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s))
      << "the panel outlived the main window";
}

TEST_F(FloaterTest, AFailedConversionLeavesAPlainWindowWithNothingOfThePanelAttached) {
  auto* panels = dynamic_cast<GtkPanelService*>(harness_.services().panels);
  ASSERT_NE(panels, nullptr);
  GtkWebWindow* main = harness_.shell().web_window("main");
  LogWatch log;
  // The window as the panel is made from it, hidden, before its conversion.
  auto created = harness_.shell().create_window(
      WindowSpec{"floater", "/floater", "Floater", {330, 128}, std::nullopt, false});
  ASSERT_TRUE(created) << created.error().message;
  struct Signal {
    gpointer instance;
    const char* name;
  };
  const Signal signals[] = {{panel()->gtk_window(), "enter-notify-event"},
                            {panel()->gtk_window(), "leave-notify-event"},
                            {panel()->gtk_window(), "destroy"},
                            {panel()->web_view(), "button-press-event"}};
  std::vector<std::size_t> before;
  for (const auto& signal : signals)
    before.push_back(connected_handlers(signal.instance, signal.name));

  panels->fail_next_retain_for_testing();
  auto converted = panels->convert(*created.value());
  ASSERT_FALSE(converted);
  EXPECT_EQ(converted.error().message, "Failed to retain panel");
  EXPECT_FALSE(panels->is_registered("floater"));
  // No handler is left pointing at the panel record that the failure threw away.
  for (std::size_t i = 0; i < std::size(signals); ++i) {
    EXPECT_EQ(connected_handlers(signals[i].instance, signals[i].name), before[i])
        << signals[i].name;
  }

  // Shown and focused as any plain window, through the window manager; a panel's focus handler
  // left behind would find no panel and do nothing.
  ASSERT_TRUE(main->set_focus());
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(main)); }, 5s));
  auto shown = harness_.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(shown.ok) << shown.error;
  ASSERT_TRUE(harness_.wait_for_page("floater"));
  ASSERT_TRUE(pump_until([&] { return inside(input_focus(), xid_of(panel())); }, 5s))
      << "the plain window did not take the focus";

  // The pointer crossing it, a click into it and its close reach no handler of the panel.
  ASSERT_TRUE(panel()->set_position({795, 928}));
  ASSERT_TRUE(run_tool("xdotool mousemove 960 990"));
  ASSERT_TRUE(run_tool("xdotool click 1"));
  ASSERT_TRUE(run_tool("xdotool mousemove 200 200"));
  ASSERT_TRUE(harness_.eval("floater", "return true;").ok());
  ASSERT_TRUE(run_tool("wmctrl -i -c " + hex_id(xid_of(panel()))));
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s));
  EXPECT_FALSE(harness_.shell().exit_code().has_value());

  // The next conversion succeeds and makes a working panel.
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  EXPECT_TRUE(panels->is_registered("floater"));
  expect_geometry(COLLAPSED_AT, COLLAPSED);
  EXPECT_EQ(log.problems(), std::vector<std::string>{});
}

TEST_F(FloaterTest, BothPagesRunUnderTheBuildsPolicy) {
  ASSERT_NO_FATAL_FAILURE(open_panel(false));
  const std::string& expected = harness_.shell().config().page_content_security_policy();
  ASSERT_FALSE(expected.empty());
  for (const char* label : {"main", "floater"}) {
    const char* policy = webkit_web_view_get_default_content_security_policy(
        harness_.shell().web_window(label)->web_view());
    EXPECT_EQ(std::string(policy ? policy : ""), expected) << label;
  }
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
