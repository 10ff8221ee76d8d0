// The floating panel's commands and hot-key actions over fake windows: the order of their steps,
// their error texts and what they skip when the panel is not registered.
#include <gtest/gtest.h>

#include "app/config.h"
#include "floater/actions.h"
#include "floater/commands.h"
#include "support/fake_platform.h"

namespace qf {
namespace {

using testing::CallLog;
using testing::FakeShell;
using testing::FakeWindow;

const Monitor SCREEN{"screen", {0, 0}, {1920, 1080}, 1.0};

class FloaterCommands : public ::testing::Test {
 protected:
  FloaterCommands() {
    register_floater_commands(table_);
    shell_.windows.primary = std::optional<Monitor>(SCREEN);
    capability_.windows = {"main", "floater"};
  }

  // Dispatches a command from `window` and returns its answer, running the main-thread tasks an
  // async command posts. Fails the test when no answer arrives.
  Result<Json> call(const std::string& command, Json args, const std::string& window = "floater") {
    std::optional<Result<Json>> answer;
    table_.dispatch(command, args, window, capability_, shell_.services,
                    [&](Result<Json> result) { answer = std::move(result); });
    shell_.tasks.run_main();
    if (!answer) {
      ADD_FAILURE() << command << " did not answer";
      return Error{"no answer"};
    }
    return std::move(*answer);
  }

  // A panel window that already exists, collapsed at the bottom centre of SCREEN.
  FakeWindow& existing_panel(Size size = {330, 128}, Position position = {795, 928}) {
    FakeWindow& panel = shell_.windows.add("floater");
    panel.size = size;
    panel.position = position;
    return panel;
  }

  // Registers the existing panel as converted.
  void register_panel() {
    ASSERT_TRUE(shell_.panels.convert(*shell_.windows.find_window("floater")));
    shell_.log.clear();
  }

  FakeShell shell_;
  CommandTable table_;
  Capability capability_;
};

TEST_F(FloaterCommands, OpenCreatesAHiddenWindowConvertsItThenPlacesAndShowsIt) {
  // Nothing happens before the body has run on the main thread.
  bool answered = false;
  table_.dispatch("open_floater_window", Json{{"expand", false}}, "main", capability_,
                  shell_.services, [&](Result<Json>) { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_TRUE(shell_.log.empty());
  shell_.tasks.run_main();
  EXPECT_TRUE(answered);

  ASSERT_EQ(shell_.windows.created.size(), 1u);
  const WindowSpec& window_spec = shell_.windows.created[0];
  EXPECT_EQ(window_spec.label, "floater");
  EXPECT_EQ(window_spec.route, "/floater");
  EXPECT_EQ(window_spec.title, "Floater");
  EXPECT_EQ(window_spec.inner_size_points, (Size{330, 128}));
  EXPECT_FALSE(window_spec.visible);

  EXPECT_EQ(shell_.log,
            (CallLog{"create_window floater /floater", "panel.convert floater",
                     "panel.set_level 25 floater", "panel.set_pointer_actions floater",
                     "panel.apply_panel_behaviour", "floater.set_position 795,928",
                     "floater.set_decorations false", "floater.set_size 330x128",
                     "floater.set_resizable false", "floater.set_skip_taskbar true",
                     "floater.set_always_on_top true", "floater.show", "floater.set_focus",
                     "panel.order_front_regardless floater", "panel.make_key floater"}));
  EXPECT_EQ(shell_.err.str(), "");
}

TEST_F(FloaterCommands, OpenExpandedUsesThePrimaryMonitorScale) {
  shell_.windows.primary = std::optional<Monitor>(Monitor{"hidpi", {0, 0}, {3840, 2160}, 2.0});
  auto answer = call("open_floater_window", {{"expand", true}});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer.value(), Json(nullptr));
  EXPECT_EQ(shell_.windows.created[0].inner_size_points, (Size{560, 480}));
  FakeWindow& panel = *shell_.windows.fake("floater");
  EXPECT_EQ(panel.size, (Size{1120, 960}));
  EXPECT_EQ(panel.position, (Position{(3840 - 1120) / 2, 2160 - 960 - 48}));
  EXPECT_TRUE(panel.resizable);
  EXPECT_FALSE(panel.skip_taskbar);
  EXPECT_FALSE(panel.decorated);
  EXPECT_TRUE(panel.on_top);
  EXPECT_TRUE(panel.visible);
}

TEST_F(FloaterCommands, FailedConversionWarnsAndLeavesAPlainWindowWithoutPanelSteps) {
  shell_.panels.convert_failure = "no X11 window behind `floater`";
  auto answer = call("open_floater_window", {{"expand", false}});
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(shell_.err.str(),
            "Failed to convert floater to NSPanel: PanelError(\"no X11 window behind "
            "`floater`\")\n");
  for (const auto& entry : shell_.log) {
    EXPECT_TRUE(entry == "panel.convert floater" || !entry.starts_with("panel.")) << entry;
  }
  EXPECT_TRUE(shell_.windows.fake("floater")->on_top);
  EXPECT_TRUE(shell_.windows.fake("floater")->visible);
}

TEST_F(FloaterCommands, OpenErrors) {
  struct Case {
    const char* what;
    std::function<void(FakeShell&)> arrange;
    std::string error;
    const char* last_step;
  } cases[] = {
      {"window cannot be created", [](FakeShell& s) { s.windows.create_failure = "no display"; },
       "Failed to create floater window: no display", "create_window floater /floater"},
      {"no primary monitor", [](FakeShell& s) { s.windows.primary = std::optional<Monitor>(); },
       "Could not get primary monitor", "panel.apply_panel_behaviour"},
      {"monitor cannot be read", [](FakeShell& s) { s.windows.primary = Error{"XRandR failed"}; },
       "XRandR failed", "panel.apply_panel_behaviour"},
      {"a step fails",
       [](FakeShell& s) {
         s.windows.on_create = [](FakeWindow& w) { w.failures["set_size"] = "BadValue"; };
       },
       "BadValue", "floater.set_size 330x128"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeShell shell;
    shell.windows.primary = std::optional<Monitor>(SCREEN);
    c.arrange(shell);
    std::optional<Result<Json>> answer;
    table_.dispatch("open_floater_window", {{"expand", false}}, "main", capability_, shell.services,
                    [&](Result<Json> r) { answer = std::move(r); });
    shell.tasks.run_main();
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(*answer);
    EXPECT_EQ(answer->error().message, c.error);
    EXPECT_EQ(shell.log.back(), c.last_step);
  }
}

TEST_F(FloaterCommands, OpenReportsAClosedMainThreadChannel) {
  std::optional<Result<Json>> answer;
  table_.dispatch("open_floater_window", {{"expand", true}}, "main", capability_, shell_.services,
                  [&](Result<Json> r) { answer = std::move(r); });
  ASSERT_EQ(shell_.tasks.pending_main(), 1u);
  shell_.tasks.drop_main();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->error().message, "Main thread channel error: the channel was closed");
  EXPECT_TRUE(shell_.log.empty());
}

TEST_F(FloaterCommands, OpenArgumentErrorPostsNothing) {
  std::optional<Result<Json>> answer;
  table_.dispatch("open_floater_window", {{"expand", "yes"}}, "main", capability_, shell_.services,
                  [&](Result<Json> r) { answer = std::move(r); });
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  EXPECT_EQ(shell_.tasks.pending_main(), 0u);
}

TEST_F(FloaterCommands, OpenOnAVisiblePanel) {
  struct Case {
    const char* what;
    Size size;
    bool expand;
    std::vector<std::string> log;
  } cases[] = {
      {"collapsed, expand false: focus only", {330, 128}, false, {"floater.set_focus"}},
      {"collapsed, expand true: expand in place",
       {330, 128},
       true,
       {"floater.set_focus", "floater.set_resizable true", "floater.set_size 560x480",
        "floater.set_position 680,576", "floater.set_skip_taskbar false"}},
      {"2 px over collapsed still counts as collapsed",
       {332, 128},
       true,
       {"floater.set_focus", "floater.set_resizable true", "floater.set_size 560x480",
        "floater.set_position 681,576", "floater.set_skip_taskbar false"}},
      {"3 px over collapsed: focus only", {333, 128}, true, {"floater.set_focus"}},
      {"expanded: focus only", {560, 480}, true, {"floater.set_focus"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeShell shell;
    shell.windows.primary = std::optional<Monitor>(SCREEN);
    FakeWindow& panel = shell.windows.add("floater");
    panel.size = c.size;
    panel.position = {795, 928};
    auto answer = open_floater_window_impl(shell.services, c.expand);
    ASSERT_TRUE(answer) << answer.error().message;
    EXPECT_EQ(shell.log, c.log);
    EXPECT_TRUE(shell.windows.created.empty());
  }
}

TEST_F(FloaterCommands, OpenOnAHiddenPanelShowsItWithItsSizeWhateverExpandSays) {
  for (bool expand : {false, true}) {
    SCOPED_TRACE(expand);
    FakeShell shell;
    shell.windows.primary = std::optional<Monitor>(SCREEN);
    FakeWindow& panel = shell.windows.add("floater");
    panel.size = {330, 128};
    panel.visible = false;
    ASSERT_TRUE(shell.panels.convert(panel));
    shell.log.clear();
    ASSERT_TRUE(open_floater_window_impl(shell.services, expand));
    EXPECT_EQ(shell.log,
              (CallLog{"floater.set_always_on_top true", "floater.show", "floater.set_focus",
                       "panel.set_level 25 floater", "panel.order_front_regardless floater",
                       "panel.make_key floater"}));
    EXPECT_EQ(panel.size, (Size{330, 128}));
  }
}

TEST_F(FloaterCommands, OpenOnAHiddenUnregisteredPanelSkipsPanelSteps) {
  FakeWindow& panel = existing_panel();
  panel.visible = false;
  panel.failures["is_visible"] = "query failed";  // A failed query counts as hidden.
  ASSERT_TRUE(call("open_floater_window", {{"expand", true}}));
  EXPECT_EQ(shell_.log,
            (CallLog{"floater.set_always_on_top true", "floater.show", "floater.set_focus"}));
}

TEST_F(FloaterCommands, HideFloater) {
  EXPECT_EQ(call("hide_floater", Json::object(), "main").value(), Json(nullptr));
  FakeWindow& panel = existing_panel();
  ASSERT_TRUE(call("hide_floater", Json::object(), "main"));
  EXPECT_FALSE(panel.visible);
  panel.failures["hide"] = "BadWindow";
  EXPECT_EQ(call("hide_floater", Json::object(), "main").error().message, "BadWindow");
}

TEST_F(FloaterCommands, ToggleFloaterStepsOnTheCallingWindow) {
  FakeWindow& panel = existing_panel();
  ASSERT_TRUE(call("toggle_floater", {{"expanded", true}}));
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_resizable true", "floater.set_size 560x480",
                                 "floater.set_position 680,576", "floater.set_skip_taskbar false",
                                 "floater.set_always_on_top true"}));
  shell_.log.clear();
  ASSERT_TRUE(call("toggle_floater", {{"expanded", false}}));
  EXPECT_EQ(shell_.log,
            (CallLog{"floater.set_decorations false", "floater.set_resizable false",
                     "floater.set_size 330x128", "floater.set_position 795,928",
                     "floater.set_skip_taskbar true", "floater.set_always_on_top true"}));
  EXPECT_EQ(panel.size, (Size{330, 128}));
}

TEST_F(FloaterCommands, ToggleFloaterErrorsStopAtTheFailingStep) {
  FakeWindow& panel = existing_panel();
  shell_.windows.primary = std::optional<Monitor>();
  EXPECT_EQ(call("toggle_floater", {{"expanded", true}}).error().message,
            "Could not get primary monitor");
  EXPECT_TRUE(shell_.log.empty());

  shell_.windows.primary = std::optional<Monitor>(SCREEN);
  panel.failures["outer_position"] = "BadDrawable";
  EXPECT_EQ(call("toggle_floater", {{"expanded", true}}).error().message, "BadDrawable");
  EXPECT_TRUE(shell_.log.empty());

  panel.failures = {{"set_size", "BadValue"}};
  EXPECT_EQ(call("toggle_floater", {{"expanded", false}}).error().message, "BadValue");
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_decorations false", "floater.set_resizable false",
                                 "floater.set_size 330x128"}));

  EXPECT_EQ(call("toggle_floater", {{"expanded", true}}, "nowhere").error().message,
            "window `nowhere` not found");
}

TEST_F(FloaterCommands, ReportModeCoversTheWindowsMonitorAndLeavesToAFreshPlacement) {
  const Monitor right{"right", {1920, 0}, {2560, 1440}, 2.0};
  FakeWindow& panel = existing_panel();
  panel.monitor = right;
  ASSERT_TRUE(call("set_floater_report_mode", {{"enabled", true}}));
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_resizable true", "floater.set_size 2560x1440",
                                 "floater.set_position 1920,0", "floater.set_skip_taskbar false",
                                 "floater.set_always_on_top true"}));
  shell_.log.clear();
  ASSERT_TRUE(call("set_floater_report_mode", {{"enabled", false}}));
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_resizable true", "floater.set_size 1120x960",
                                 "floater.set_position 2640,432", "floater.set_skip_taskbar false",
                                 "floater.set_always_on_top true"}));
}

TEST_F(FloaterCommands, ReportModeMonitorFallbacks) {
  FakeWindow& panel = existing_panel();
  panel.monitor = std::nullopt;
  ASSERT_TRUE(call("set_floater_report_mode", {{"enabled", true}}));
  EXPECT_EQ(panel.size, SCREEN.size);

  shell_.windows.primary = Error{"XRandR failed"};  // A failed read counts as no monitor.
  EXPECT_EQ(call("set_floater_report_mode", {{"enabled", true}}).error().message,
            "Could not get monitor");
  shell_.windows.primary = std::optional<Monitor>();
  EXPECT_EQ(call("set_floater_report_mode", {{"enabled", false}}).error().message,
            "Could not get monitor");
  panel.failures["current_monitor"] = "BadWindow";
  EXPECT_EQ(call("set_floater_report_mode", {{"enabled", false}}).error().message, "BadWindow");
}

TEST_F(FloaterCommands, ResizeToContentBoundsTheHeightAndKeepsTheBottomEdge) {
  struct Case {
    double height;
    int expected;
  } cases[] = {{50, 120}, {600.4, 600}, {2000, 950}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    FakeShell shell;
    shell.windows.primary = std::optional<Monitor>(SCREEN);
    FakeWindow& panel = shell.windows.add("floater");
    panel.size = {560, 480};
    panel.position = {680, 576};
    std::optional<Result<Json>> answer;
    table_.dispatch("resize_floater_to_content", {{"height", c.height}}, "floater", capability_,
                    shell.services, [&](Result<Json> r) { answer = std::move(r); });
    ASSERT_TRUE(answer.has_value() && *answer);
    EXPECT_EQ(panel.size, (Size{560, c.expected}));
    // The bottom edge stays at 1056 unless the top would leave the monitor.
    EXPECT_EQ(panel.position, (Position{680, std::max(0, 1056 - c.expected)}));
    EXPECT_EQ(shell.log.front(), "floater.set_size 560x" + std::to_string(c.expected));
  }
}

TEST_F(FloaterCommands, ResizeToContentErrors) {
  FakeWindow& panel = existing_panel();
  EXPECT_FALSE(call("resize_floater_to_content", {{"height", "tall"}}));
  shell_.windows.primary = std::optional<Monitor>();
  EXPECT_EQ(call("resize_floater_to_content", {{"height", 300}}).error().message,
            "Could not get primary monitor");
  shell_.windows.primary = Error{"XRandR failed"};
  EXPECT_EQ(call("resize_floater_to_content", {{"height", 300}}).error().message, "XRandR failed");
  shell_.windows.primary = std::optional<Monitor>(SCREEN);
  panel.failures["outer_size"] = "BadDrawable";
  EXPECT_EQ(call("resize_floater_to_content", {{"height", 300}}).error().message, "BadDrawable");
  EXPECT_TRUE(shell_.log.empty());
}

TEST_F(FloaterCommands, AlwaysOnTopActsOnTheCallingWindow) {
  FakeWindow& main = shell_.windows.add("main");
  FakeWindow& panel = existing_panel();
  ASSERT_TRUE(call("set_window_always_on_top", {{"alwaysOnTop", true}}, "main"));
  EXPECT_TRUE(main.on_top);
  EXPECT_FALSE(panel.on_top);
  main.failures["set_always_on_top"] = "refused";
  EXPECT_EQ(call("set_window_always_on_top", {{"alwaysOnTop", false}}, "main").error().message,
            "refused");
}

// The hot-key actions.
class FloaterActions : public FloaterCommands {
 protected:
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& [name, payload] : shell_.events.emitted) {
      EXPECT_EQ(payload, Json(nullptr)) << name;
      names.push_back(name);
    }
    return names;
  }
};

TEST_F(FloaterActions, DoNothingWithoutAPanelWindow) {
  toggle_floater_action(shell_.services);
  open_and_expand_floater(shell_.services);
  EXPECT_TRUE(shell_.log.empty());
}

TEST_F(FloaterActions, ToggleInReportModeOnlyAsksThePageToLeaveIt) {
  FakeWindow& panel = existing_panel({1920, 1080}, {0, 0});
  register_panel();
  toggle_floater_action(shell_.services);
  EXPECT_EQ(shell_.log, (CallLog{"emit floater-minimize-report-mode null"}));
  EXPECT_EQ(panel.size, (Size{1920, 1080}));
}

TEST_F(FloaterActions, ToggleCollapsesAnExpandedPanelInPlace) {
  existing_panel({560, 480}, {680, 576});
  register_panel();
  toggle_floater_action(shell_.services);
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_decorations false", "floater.set_resizable false",
                                 "floater.set_size 330x128", "floater.set_position 795,928",
                                 "floater.set_skip_taskbar true", "floater.set_always_on_top true",
                                 "emit floater-set-collapsed null"}));
}

TEST_F(FloaterActions, ToggleExpandsACollapsedOrHiddenPanel) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "collapsed" : "hidden");
    FakeShell shell;
    shell.windows.primary = std::optional<Monitor>(SCREEN);
    FakeWindow& panel = shell.windows.add("floater");
    panel.size = {340, 128};  // Within the toggle's 10 px tolerance.
    panel.position = {790, 928};
    panel.visible = visible;
    ASSERT_TRUE(shell.panels.convert(panel));
    shell.log.clear();
    toggle_floater_action(shell.services);
    std::vector<std::string> expected = {
        "floater.set_resizable true",   "floater.set_size 560x480",
        "floater.set_position 680,576", "floater.set_skip_taskbar false",
        "panel.set_level 25 floater",   "panel.order_front_regardless floater",
        "panel.make_key floater"};
    if (!visible) expected.push_back("floater.show");
    expected.push_back("floater.set_focus");
    expected.push_back("emit floater-set-expanded null");
    EXPECT_EQ(shell.log, expected);
  }
}

TEST_F(FloaterActions, ToggleIgnoresFailuresAndUsesFallbacks) {
  FakeWindow& panel = existing_panel();
  // Unreadable size and scale: 0 × 0 at scale 2, so the panel counts as collapsed and expands
  // to the expanded size at scale 2, placed from the fallback position 0,0.
  panel.failures = {{"outer_size", "x"},    {"scale_factor", "x"}, {"outer_position", "x"},
                    {"set_resizable", "x"}, {"set_size", "x"},     {"set_skip_taskbar", "x"},
                    {"set_focus", "x"}};
  toggle_floater_action(shell_.services);
  EXPECT_EQ(shell_.log, (CallLog{"floater.set_resizable true", "floater.set_size 1120x960",
                                 "floater.set_position 0,0", "floater.set_skip_taskbar false",
                                 "floater.set_focus", "emit floater-set-expanded null"}));
  EXPECT_EQ(events(), (CallLog{"floater-set-expanded"}));
}

TEST_F(FloaterActions, CollapseWithoutAPrimaryMonitorOnlyEmits) {
  existing_panel({560, 480}, {680, 576});
  shell_.windows.primary = Error{"XRandR failed"};
  toggle_floater_action(shell_.services);
  EXPECT_EQ(shell_.log, (CallLog{"emit floater-set-collapsed null"}));
}

TEST_F(FloaterActions, OpenAndExpandShowsAndRaisesTheExistingPanel) {
  FakeWindow& panel = existing_panel({330, 128}, {795, 928});
  panel.visible = false;
  panel.scale = 1.0;
  register_panel();
  shell_.windows.primary = std::optional<Monitor>();  // No monitor: no move.
  open_and_expand_floater(shell_.services);
  EXPECT_EQ(shell_.log,
            (CallLog{"floater.set_resizable true", "floater.set_size 560x480",
                     "floater.set_skip_taskbar false", "panel.set_level 25 floater",
                     "panel.order_front_regardless floater", "panel.make_key floater",
                     "floater.show", "floater.set_focus", "emit floater-set-expanded null"}));
  EXPECT_TRUE(panel.visible);
  EXPECT_EQ(events(), (CallLog{"floater-set-expanded"}));
}

}  // namespace
}  // namespace qf
