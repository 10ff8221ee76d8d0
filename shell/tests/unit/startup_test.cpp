#include <gtest/gtest.h>

#include <sstream>

#include "app/startup.h"
#include "hotkeys/shortcuts.h"
#include "platform/hotkey_service.h"
#include "platform/key_monitor.h"
#include "platform/window_system.h"

namespace qf {
namespace {

class ScriptedHotKeys : public HotKeyService {
 public:
  void set_handler(HotKeyHandler) override {}
  Outcome register_hotkey(const HotKeySpec& key) override {
    log.push_back("register " + std::string(key_code_name(key.key)));
    if (key_code_name(key.key) == refuse) return Error{"HotKey already registered"};
    return {};
  }
  Outcome unregister_hotkey(const HotKeySpec& key) override {
    log.push_back("unregister " + std::string(key_code_name(key.key)));
    return {};
  }
  Outcome unregister_all() override {
    log.push_back("unregister all");
    if (refuse_unregister) return Error{"no connection"};
    return {};
  }
  bool is_registered(const HotKeySpec&) const override { return false; }

  std::vector<std::string> log;
  std::string refuse;
  bool refuse_unregister = false;
};

class ScriptedMonitor : public KeyMonitor {
 public:
  Outcome install(KeyEventHandler) override {
    installs++;
    if (!works) return Error{"no XInput"};
    return {};
  }
  bool installed() const override { return works && installs > 0; }
  bool works = true;
  int installs = 0;
};

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    clear_ptt_shortcut();
    services_.hotkeys = &hotkeys_;
    services_.key_monitor = &monitor_;
    services_.err = &err_;
  }
  ScriptedHotKeys hotkeys_;
  ScriptedMonitor monitor_;
  std::ostringstream err_;
  ShellServices services_;
};

constexpr const char* kInstalledLine =
    "Option monitors installed (tap = start/stop mic, ⌥C = generate; needs "
    "Accessibility/Input-Monitoring permission).\n";

TEST_F(StartupTest, RegistersTheHotKeysInOrderThenInstallsTheMonitors) {
  run_startup_hook(services_);
  EXPECT_EQ(hotkeys_.log, (std::vector<std::string>{"unregister all", "register KeyX",
                                                    "register F9", "register KeyZ"}));
  EXPECT_EQ(monitor_.installs, 1);
  EXPECT_EQ(err_.str(), kInstalledLine);
  EXPECT_EQ(current_ptt_shortcut(), HotKeySpec::make(kModShift, KeyCode::KeyZ));
}

TEST_F(StartupTest, EveryFailureIsAWarningAndTheNextStepStillRuns) {
  hotkeys_.refuse_unregister = true;
  hotkeys_.refuse = "KeyX";
  run_startup_hook(services_);
  EXPECT_EQ(hotkeys_.log.size(), 4u);
  const std::string err = err_.str();
  EXPECT_NE(err.find("Warning: Failed to unregister existing shortcuts: no connection\n"),
            std::string::npos);
  EXPECT_NE(err.find("HotKey already registered\nThe app will continue without the global "
                     "hotkey. You can still use the floater from the main window.\n"),
            std::string::npos);
  EXPECT_NE(err.find(kInstalledLine), std::string::npos);
}

TEST_F(StartupTest, AMonitorThatCannotBeInstalledIsNotReportedAsInstalled) {
  monitor_.works = false;
  hotkeys_.refuse = "F9";
  run_startup_hook(services_);
  const std::string err = err_.str();
  EXPECT_NE(err.find("Warning: Failed to register open-floater hotkey (F9): HotKey already "
                     "registered\n"),
            std::string::npos);
  EXPECT_NE(err.find("no XInput"), std::string::npos);
  EXPECT_EQ(err.find("Option monitors installed"), std::string::npos);
}

// Records window requests for the window-event handler.
class ClosingWindows : public WindowSystem {
 public:
  struct Panel : Window {
    explicit Panel(std::vector<std::string>& log) : log_(log) {}
    const std::string& label() const override { return label_; }
    Result<Position> outer_position() const override { return Position{}; }
    Result<Position> inner_position() const override { return Position{}; }
    Result<Size> outer_size() const override { return Size{}; }
    Result<Size> inner_size() const override { return Size{}; }
    Result<double> scale_factor() const override { return 1.0; }
    Result<bool> is_visible() const override { return true; }
    Result<bool> is_minimized() const override { return false; }
    Result<bool> is_maximized() const override { return false; }
    Result<bool> is_focused() const override { return false; }
    Result<bool> is_decorated() const override { return false; }
    Result<bool> is_resizable() const override { return false; }
    Result<std::string> title() const override { return std::string(); }
    Result<std::optional<Monitor>> current_monitor() const override {
      return std::optional<Monitor>();
    }
    Outcome set_position(Position) override { return {}; }
    Outcome set_size(Size) override { return {}; }
    Outcome set_decorations(bool) override { return {}; }
    Outcome set_resizable(bool) override { return {}; }
    Outcome set_skip_taskbar(bool) override { return {}; }
    Outcome set_always_on_top(bool) override { return {}; }
    Outcome show() override { return {}; }
    Outcome hide() override { return {}; }
    Outcome set_focus() override { return {}; }
    Outcome unminimize() override { return {}; }
    Outcome start_dragging() override { return {}; }
    Outcome close() override {
      log_.push_back("close floater");
      return Error{"already closing"};
    }
    std::string label_ = "floater";
    std::vector<std::string>& log_;
  };

  Result<Window*> create_window(const WindowSpec&) override { return Error{"unused"}; }
  Window* find_window(const std::string& label) override {
    return has_panel && label == "floater" ? &panel : nullptr;
  }
  std::vector<Window*> windows() override { return {}; }
  Result<std::optional<Monitor>> primary_monitor() override { return std::optional<Monitor>(); }
  Result<std::vector<Monitor>> available_monitors() override { return std::vector<Monitor>{}; }
  Outcome exit(int code) override {
    log.push_back("exit " + std::to_string(code));
    return {};
  }
  void restart() override {}

  std::vector<std::string> log;
  bool has_panel = true;
  Panel panel{log};
};

TEST(WindowEventTest, ClosingMainClosesThePanelAndExitsWithZero) {
  struct Case {
    std::string label;
    WindowEvent event;
    bool has_panel;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"main", WindowEvent::kCloseRequested, true, {"close floater", "exit 0"}},
      {"main", WindowEvent::kCloseRequested, false, {"exit 0"}},
      {"floater", WindowEvent::kCloseRequested, true, {}},
      {"main", WindowEvent::kFocused, true, {}},
      {"main", WindowEvent::kDestroyed, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ClosingWindows windows;
    windows.has_panel = c.has_panel;
    std::ostringstream err;
    ShellServices services;
    services.windows = &windows;
    services.err = &err;
    handle_window_event(c.label, c.event, services);
    EXPECT_EQ(windows.log, c.expected);
    EXPECT_EQ(err.str(), "");
  }
}

}  // namespace
}  // namespace qf
