// Global hot keys, the Option-key monitor and the permission commands in the real shell, driven by
// real key events that xdotool sends through the X server.
#include <filesystem>
#include <memory>

#include "hotkeys/shortcuts.h"
#include "platform/hotkey_service.h"
#include "support/app_harness.h"

// Xlib's macros (None, Bool, Status) collide with GoogleTest's names, so Xlib comes last.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace qf {
namespace {

using testing::AppHarness;
using testing::pump_for;
using testing::pump_until;
using namespace std::chrono_literals;

// Sends key events with xdotool, as a user at the keyboard would; see `xdotool key --help`.
void xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = 0;
  g_autoptr(GError) error = nullptr;
  ASSERT_TRUE(g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                           nullptr, nullptr, &status, &error))
      << (error ? error->message : "xdotool did not start");
  ASSERT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool failed";
}

// Another X client, holding key grabs of its own on the root window.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  // Grabs `keysym` with `modifiers`; returns whether the server granted it.
  bool grab(KeySym keysym, unsigned int modifiers) {
    ::KeyCode code = XKeysymToKeycode(display_, keysym);
    XSync(display_, False);
    ERROR_CODE = 0;
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
      ERROR_CODE = e->error_code;
      return 0;
    });
    XGrabKey(display_, code, modifiers, DefaultRootWindow(display_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display_, False);
    XSetErrorHandler(previous);
    return ERROR_CODE == 0;
  }
  void ungrab(KeySym keysym, unsigned int modifiers) {
    XUngrabKey(display_, XKeysymToKeycode(display_, keysym), modifiers,
               DefaultRootWindow(display_));
    XSync(display_, False);
  }
  Display* display() { return display_; }

 private:
  static inline int ERROR_CODE = 0;
  Display* display_;
};

// The program's hot-key service, counting how often every grab is given back at once: the start-up
// hook does it once, and so does each page that restores its hot keys.
class CountingHotKeys : public HotKeyService {
 public:
  explicit CountingHotKeys(HotKeyService& real) : real_(real) {}
  void set_handler(HotKeyHandler handler) override { real_.set_handler(std::move(handler)); }
  Outcome register_hotkey(const HotKeySpec& combo) override { return real_.register_hotkey(combo); }
  Outcome unregister_hotkey(const HotKeySpec& combo) override {
    return real_.unregister_hotkey(combo);
  }
  Outcome unregister_all() override {
    ++clears;
    return real_.unregister_all();
  }
  bool is_registered(const HotKeySpec& combo) const override { return real_.is_registered(combo); }
  int clears = 0;

 private:
  HotKeyService& real_;
};

class HotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(keyboard_.display()) << "no X display";
    // A short auto-repeat delay, so that holding a key for a moment repeats it many times.
    XkbGetAutoRepeatRate(keyboard_.display(), XkbUseCoreKbd, &repeat_delay_, &repeat_interval_);
    XkbSetAutoRepeatRate(keyboard_.display(), XkbUseCoreKbd, 100, 20);
    XSync(keyboard_.display(), False);

    // The real handler still runs; the test only also records what reached it.
    harness_.services().hotkeys->set_handler([this](const HotKeySpec& combo, HotKeyState state) {
      reports_.push_back(std::string(state == HotKeyState::kPressed ? "press " : "release ") +
                         describe_hotkey(combo));
      handle_shortcut(combo, state, harness_.services());
    });
    counting_ = std::make_unique<CountingHotKeys>(*harness_.services().hotkeys);
    harness_.services().hotkeys = counting_.get();
    ASSERT_NO_FATAL_FAILURE(harness_.start());
    // The page hands its stored hot keys to the shell once it has started; a test acting before
    // that would have its own changes undone.
    ASSERT_TRUE(pump_until([&] { return counting_->clears >= 2; })) << "the page restored no hot keys";
    ASSERT_TRUE(harness_.record_events("main"));
  }
  void TearDown() override {
    XkbSetAutoRepeatRate(keyboard_.display(), XkbUseCoreKbd, repeat_delay_, repeat_interval_);
    XSync(keyboard_.display(), False);
  }

  std::size_t count(const std::string& event) { return harness_.count_events("main", event); }

  // Presses Shift+Z and waits for its "floater-mic-toggle". Events reach the page in the order
  // they were emitted, so everything an earlier key caused has arrived by then.
  void settle() {
    std::size_t before = count("floater-mic-toggle");
    xdotool({"key", "shift+z"});
    ASSERT_TRUE(harness_.wait_for_events("main", "floater-mic-toggle", before + 1));
  }

  OtherClient keyboard_;
  unsigned int repeat_delay_ = 660, repeat_interval_ = 40;
  std::vector<std::string> reports_;
  // Outlives the harness, which may still reach the hot keys while it ends.
  std::unique_ptr<CountingHotKeys> counting_;
  AppHarness harness_;
};

TEST_F(HotKeysTest, ToggleAndF9ReachTheHandlerAndF9WithoutAPanelDoesNothing) {
  xdotool({"key", "shift+x"});
  ASSERT_TRUE(pump_until([&] { return reports_.size() >= 2; }));
  xdotool({"key", "F9"});
  ASSERT_TRUE(pump_until([&] { return reports_.size() >= 4; }));
  ASSERT_NO_FATAL_FAILURE(settle());

  EXPECT_EQ(reports_,
            (std::vector<std::string>{"press Shift+KeyX", "release Shift+KeyX", "press F9",
                                      "release F9", "press Shift+KeyZ", "release Shift+KeyZ"}));
  EXPECT_EQ(harness_.shell().find_window("floater"), nullptr) << "the hot keys never create it";
  EXPECT_EQ(count("floater-set-expanded"), 0u);
  EXPECT_EQ(count("floater-set-collapsed"), 0u);
}

TEST_F(HotKeysTest, ShiftXTogglesAnOpenPanelAndF9ExpandsIt) {
  auto opened = harness_.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(opened.ok) << opened.error;
  ASSERT_TRUE(harness_.wait_for_page("floater"));
  ASSERT_TRUE(harness_.record_events("floater"));

  xdotool({"key", "shift+x"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-expanded", 1));
  xdotool({"key", "shift+x"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-collapsed", 1));
  xdotool({"key", "F9"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-expanded", 2));
  // The panel's own page hears the same broadcast.
  EXPECT_TRUE(harness_.wait_for_events("floater", "floater-set-expanded", 2));
  EXPECT_EQ(harness_.count_events("floater", "floater-set-collapsed"), 1u);
}

TEST_F(HotKeysTest, HoldingPushToTalkTogglesTheMicrophoneOnce) {
  xdotool({"keydown", "shift+z"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-mic-toggle", 1));
  // Held well past the repeat delay: the keyboard repeats Z about twenty times meanwhile.
  pump_for(500ms);
  xdotool({"keyup", "shift+z"});
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(count("floater-mic-toggle"), 2u) << "one for the hold, one for the settling press";
  EXPECT_EQ(reports_.front(), "press Shift+KeyZ");
  EXPECT_EQ(std::count(reports_.begin(), reports_.end(), "press Shift+KeyZ"), 2);
}

TEST_F(HotKeysTest, HotKeysRegisteredAgainWhileHeldStayOnePress) {
  xdotool({"keydown", "shift+z"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-mic-toggle", 1));
  // A page restoring the same hot keys takes every grab down and puts it back while Z repeats.
  auto restored = harness_.call("main", "update_global_shortcut",
                                {{"modifiers", Json::array({"SHIFT"})}, {"code", "KeyX"}});
  ASSERT_TRUE(restored.ok) << restored.error;
  pump_for(300ms);
  xdotool({"keyup", "shift+z"});
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(count("floater-mic-toggle"), 2u) << "one for the hold, one for the settling press";
}

TEST_F(HotKeysTest, AltTappedAloneEmitsOneOptionTap) {
  xdotool({"key", "alt"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-option-tap", 1));
  xdotool({"key", "Alt_R"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-option-tap", 2));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(count("floater-option-tap"), 2u);
  EXPECT_EQ(count("floater-generate"), 0u);
  EXPECT_NE(harness_.err().find("Option: clean tap → emit floater-option-tap\n"),
            std::string::npos);
}

TEST_F(HotKeysTest, AltCGeneratesAndIsNoTap) {
  xdotool({"keydown", "alt"});
  xdotool({"key", "c"});
  xdotool({"keyup", "alt"});
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-generate", 1));
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(count("floater-generate"), 1u);
  EXPECT_EQ(count("floater-option-tap"), 0u);
  EXPECT_NE(harness_.err().find("Option+C → emit floater-generate\n"), std::string::npos);

  // Shift pressed and released while Alt is held leaves the tap clean.
  xdotool({"keydown", "alt"});
  xdotool({"key", "shift"});
  xdotool({"keyup", "alt"});
  EXPECT_TRUE(harness_.wait_for_events("main", "floater-option-tap", 1));
}

TEST_F(HotKeysTest, HoldingAltCGeneratesForEveryRepeatUntilCIsReleased) {
  xdotool({"keydown", "alt"});
  xdotool({"keydown", "c"});
  // The keyboard's auto-repeat presses C again and again while it is held.
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-generate", 3, 5s));
  xdotool({"keyup", "c"});
  pump_for(200ms);
  std::size_t after_release = count("floater-generate");
  pump_for(400ms);
  EXPECT_EQ(count("floater-generate"), after_release) << "repeats go on after C was released";
  xdotool({"keyup", "alt"});
  ASSERT_NO_FATAL_FAILURE(settle());
  EXPECT_EQ(count("floater-option-tap"), 0u);
}

TEST_F(HotKeysTest, CombinationHeldByAnotherClientIsRefusedAndAGoodUpdateRestoresTheRest) {
  OtherClient other;
  ASSERT_TRUE(other.grab(XK_g, ControlMask | Mod1Mask));

  auto refused = harness_.call("main", "update_global_shortcut",
                               {{"modifiers", {"CONTROL", "ALT"}}, {"code", "KeyG"}});
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(refused.error.rfind("Failed to register shortcut: ", 0), 0u) << refused.error;
  EXPECT_NE(refused.error.find("already"), std::string::npos) << refused.error;

  // F9 and push-to-talk are released in the server too: another client can take them now.
  HotKeyService& hotkeys = *harness_.services().hotkeys;
  EXPECT_FALSE(hotkeys.is_registered(open_floater_hotkey()));
  EXPECT_FALSE(hotkeys.is_registered(default_ptt_hotkey()));
  EXPECT_TRUE(other.grab(XK_F9, 0));
  EXPECT_TRUE(other.grab(XK_z, ShiftMask));
  other.ungrab(XK_F9, 0);
  other.ungrab(XK_z, ShiftMask);

  auto restored =
      harness_.call("main", "update_global_shortcut", {{"modifiers", {"SHIFT"}}, {"code", "KeyQ"}});
  ASSERT_TRUE(restored.ok) << restored.error;
  reports_.clear();
  xdotool({"key", "F9"});
  ASSERT_TRUE(pump_until([&] { return reports_.size() >= 2; }));
  EXPECT_EQ(reports_.front(), "press F9");
  ASSERT_NO_FATAL_FAILURE(settle());  // Push-to-talk answers again.
  EXPECT_FALSE(other.grab(XK_q, ShiftMask)) << "the new toggle is ours";
}

TEST_F(HotKeysTest, PageLearnsTheMonitorAndPermissionStates) {
  auto capabilities = harness_.call("main", "get_shell_capabilities", Json::object());
  ASSERT_TRUE(capabilities.ok) << capabilities.error;
  EXPECT_EQ(capabilities.value.dump(), R"({"option_key_monitor":true})");

  // An X11 session with the monitor running sees every application's keys.
  ::unsetenv("WAYLAND_DISPLAY");
  ::unsetenv("XDG_SESSION_TYPE");
  auto accessibility = harness_.call("main", "request_accessibility_permission", Json::object());
  ASSERT_TRUE(accessibility.ok) << accessibility.error;
  EXPECT_EQ(accessibility.value.dump(),
            R"({"status":"granted","can_request":false,"message":"Accessibility access granted"})");

  auto microphone = harness_.call("main", "check_microphone_permission", Json::object());
  ASSERT_TRUE(microphone.ok) << microphone.error;
  EXPECT_TRUE(microphone.value["status"] == "granted" || microphone.value["status"] == "unknown")
      << microphone.value.dump();
}

TEST_F(HotKeysTest, SettingsCommandsStartTheProgramWithoutWaitingOrReportWhyNot) {
  std::filesystem::path marker =
      std::filesystem::temp_directory_path() / ("qf-settings-" + std::to_string(getpid()));
  std::filesystem::remove(marker);
  // The child sleeps first: the command must answer before it finishes.
  ::setenv("QF_MICROPHONE_SETTINGS_COMMAND",
           ("sh -c 'sleep 1; touch " + marker.string() + "'").c_str(), 1);
  auto started = harness_.call("main", "open_system_microphone_settings", Json::object());
  ASSERT_TRUE(started.ok) << started.error;
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the command waited for the child";
  EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(marker); }, 10s));
  std::filesystem::remove(marker);

  ::setenv("QF_ACCESSIBILITY_SETTINGS_COMMAND", "/nonexistent/qf-settings-tool", 1);
  auto failed = harness_.call("main", "open_accessibility_settings", Json::object());
  ::unsetenv("QF_ACCESSIBILITY_SETTINGS_COMMAND");
  ::unsetenv("QF_MICROPHONE_SETTINGS_COMMAND");
  ASSERT_FALSE(failed.ok);
  EXPECT_EQ(failed.error.rfind("Failed to open System Settings: ", 0), 0u) << failed.error;
  EXPECT_NE(failed.error.find("qf-settings-tool"), std::string::npos) << failed.error;
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
