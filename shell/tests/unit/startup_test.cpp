/*
 * Tests run_startup_hook and handle_window_event with fakes. Start-up unregisters all hot keys,
 * then registers the toggle Shift+X, F9 and the push-to-talk Shift+Z in that order, then installs
 * the key monitors. A failure in any step becomes a warning on the error stream, and the next step
 * still runs. The window handler reacts to the main window only, closing the floater if there is
 * one and exiting with status 0.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/startup.h"
#include "hotkeys/shortcuts.h"
#include "platform/hotkey_service.h"
#include "platform/key_monitor.h"
#include "platform/window_system.h"
#include "support/fake_hotkeys.h"
#include "support/fake_platform.h"

namespace qf {
namespace {

class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    clear_ptt_shortcut();
    services_.hotkeys = &hotkeys_;
    services_.key_monitor = &monitor_;
    services_.err = &err_;
  }
  testing::FakeHotKeyService hotkeys_;
  testing::FakeKeyMonitor monitor_;
  std::ostringstream err_;
  ShellServices services_;
};

// Printed only after the monitors are installed, so its absence shows that installing failed.
constexpr const char* kInstalledLine =
    "Option monitors installed (tap = start/stop mic, ⌥C = generate; needs "
    "Accessibility/Input-Monitoring permission).\n";

TEST_F(StartupTest, RegistersTheHotKeysInOrderThenInstallsTheMonitors) {
  run_startup_hook(services_);
  EXPECT_EQ(hotkeys_.log, (std::vector<std::string>{"unregister all", "register Shift+KeyX",
                                                    "register F9", "register Shift+KeyZ"}));
  EXPECT_TRUE(monitor_.installed());
  EXPECT_EQ(err_.str(), kInstalledLine);
  EXPECT_EQ(current_ptt_shortcut(), HotKeySpec::make(kModShift, KeyCode::KeyZ));
}

TEST_F(StartupTest, EveryFailureIsAWarningAndTheNextStepStillRuns) {
  hotkeys_.refuse_unregister_all = true;
  hotkeys_.taken = {HotKeySpec::make(kModShift, KeyCode::KeyX)};
  run_startup_hook(services_);
  // All four hot-key calls are attempted even though the first two fail.
  EXPECT_EQ(hotkeys_.log.size(), 4u);
  const std::string err = err_.str();
  EXPECT_NE(
      err.find("Warning: Failed to unregister existing shortcuts: the X connection is gone\n"),
      std::string::npos);
  EXPECT_NE(err.find("Shift+KeyX is already taken by another application\nThe app will continue "
                     "without the global "
                     "hotkey. You can still use the floater from the main window.\n"),
            std::string::npos);
  EXPECT_NE(err.find(kInstalledLine), std::string::npos);
}

TEST_F(StartupTest, AMonitorThatCannotBeInstalledIsNotReportedAsInstalled) {
  // The monitor's refusal text reaches the error stream, and the "installed" line is not printed.
  monitor_.refuse = Error{"no XInput"};
  hotkeys_.taken = {HotKeySpec::make(0, KeyCode::F9)};
  run_startup_hook(services_);
  const std::string err = err_.str();
  EXPECT_NE(err.find("Warning: Failed to register open-floater hotkey (F9): F9 is already taken "
                     "by another application\n"),
            std::string::npos);
  EXPECT_NE(err.find("no XInput"), std::string::npos);
  EXPECT_EQ(err.find("Option monitors installed"), std::string::npos);
}

TEST(WindowEventTest, ClosingOrLosingMainClosesThePanelAndExitsWithZero) {
  struct Case {
    std::string label;
    WindowEvent event;
    bool has_panel;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"main", WindowEvent::kCloseRequested, true, {"floater.close", "exit 0"}},
      {"main", WindowEvent::kCloseRequested, false, {"exit 0"}},
      {"floater", WindowEvent::kCloseRequested, true, {}},
      {"main", WindowEvent::kFocused, true, {}},
      {"main", WindowEvent::kDestroyed, true, {"floater.close", "exit 0"}},
      {"main", WindowEvent::kDestroyed, false, {"exit 0"}},
      {"floater", WindowEvent::kDestroyed, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::FakeShell shell;
    shell.windows.add("main");
    // The floater's close is set up to fail. err stays empty in every case, so the handler writes
    // nothing about that failure.
    if (c.has_panel) shell.windows.add("floater").failures["close"] = "already closing";
    handle_window_event(c.label, c.event, shell.services);
    EXPECT_EQ(shell.log, c.expected);
    EXPECT_EQ(shell.err.str(), "");
  }
}

}  // namespace
}  // namespace qf
