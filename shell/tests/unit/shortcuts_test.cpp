/*
 * Tests the global-shortcut and push-to-talk commands, and the rule that turns a key press into an
 * action, against a fake hot-key service that logs every register and unregister call. SetUp
 * empties the push-to-talk slot, wires the fake service, the recording sink and the error stream
 * into ShellServices, and registers the commands in a fresh table. TearDown empties the slot
 * again. start_up reproduces the registrations made at start and then clears the log, so each
 * expectation sees only the calls made by the command under test. Commands run through
 * call_command, which answers before it returns.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.h"
#include "hotkeys/shortcuts.h"
#include "support/fake_hotkeys.h"

namespace qf {
namespace {

using testing::call_command;
using testing::FakeHotKeyService;

// The fake's registered() list keeps registration order, so comparing it with vectors of these
// combinations also checks the order.
const HotKeySpec SHIFT_X = HotKeySpec::make(kModShift, KeyCode::KeyX);
const HotKeySpec SHIFT_Z = HotKeySpec::make(kModShift, KeyCode::KeyZ);
const HotKeySpec F9 = HotKeySpec::make(0, KeyCode::F9);
const HotKeySpec CTRL_ALT_G = HotKeySpec::make(kModControl | kModAlt, KeyCode::KeyG);

// Records each broadcast as the event name, a space and the payload's JSON text, such as
// "floater-mic-toggle null" for a null payload. Targeted emits and channel sends are dropped.
class RecordingSink final : public EventSink {
 public:
  std::vector<std::string> events;
  Outcome emit_all(const std::string& event, const Json& payload) override {
    events.push_back(event + " " + payload.dump());
    return {};
  }
  Outcome emit_to(const std::string&, const std::string&, const Json&) override { return {}; }
  void send(const ChannelRef&, const Json&) override {}
};

class ShortcutsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The slot is read and written through free functions, not through the fixture, so it outlives
    // each test. Clearing it here and in TearDown keeps one test's push-to-talk combination out of
    // the next test.
    clear_ptt_shortcut();
    services_.hotkeys = &hotkeys_;
    services_.events = &sink_;
    services_.err = &err_;
    // Both streams point at err_, so err_.str() catches text written to either one.
    services_.out = &err_;
    register_hotkey_commands(table_);
  }
  void TearDown() override { clear_ptt_shortcut(); }

  // The state right after start: Shift+X, F9 and Shift+Z registered, Shift+Z in the slot.
  void start_up() {
    // The order here (toggle, F9, then push-to-talk) is the order the later registered()
    // expectations assume.
    ASSERT_TRUE(hotkeys_.register_hotkey(default_toggle_hotkey()).ok());
    register_open_floater_shortcut(hotkeys_, err_);
    register_default_ptt_shortcut(hotkeys_, err_);
    // Without this clear, the three start-up registrations would appear in front of every logged
    // expectation.
    hotkeys_.log.clear();
  }

  // Gives nullopt when the command never answered.
  std::optional<Result<Json>> call(const std::string& name, const Json& args) {
    return call_command(table_, services_, name, args);
  }

  FakeHotKeyService hotkeys_;
  RecordingSink sink_;
  std::ostringstream err_;
  ShellServices services_;
  CommandTable table_;
};

TEST_F(ShortcutsTest, GetDefaultShortcutAnswersShiftAndKeyX) {
  auto answer = call("get_default_shortcut", Json::object());
  ASSERT_TRUE(answer && answer->ok());
  // The answer is a pair: the array of modifier names, then the key code.
  EXPECT_EQ(answer->value().dump(), R"([["SHIFT"],"KeyX"])");
}

TEST_F(ShortcutsTest, UpdateGlobalShortcutReplacesTheToggleAndRegistersF9AndPushToTalkAgain) {
  start_up();
  auto answer =
      call("update_global_shortcut", {{"modifiers", {"CONTROL", "ALT"}}, {"code", "KeyG"}});
  ASSERT_TRUE(answer && answer->ok()) << answer->error().message;
  EXPECT_EQ(answer->value(), Json(nullptr));
  // A single "unregister all" clears everything, and then the new toggle, F9 and the push-to-talk
  // combination taken from the slot are registered, in that order.
  EXPECT_EQ(hotkeys_.log, (std::vector<std::string>{"unregister all", "register Control+Alt+KeyG",
                                                    "register F9", "register Shift+KeyZ"}));
  EXPECT_EQ(hotkeys_.registered(), (std::vector<HotKeySpec>{CTRL_ALT_G, F9, SHIFT_Z}));
  EXPECT_EQ(err_.str(), "");
}

TEST_F(ShortcutsTest, ArgumentErrorsRejectBeforeAnythingIsUnregistered) {
  start_up();
  struct Case {
    const char* command;
    Json args;
    std::string error;
  };
  // Lowercase "shift" is rejected, so modifier names are matched case-sensitively. F13 and Delete
  // are rejected as key codes, and the push-to-talk command is covered as well as the toggle
  // command.
  const Case cases[] = {
      {"update_global_shortcut",
       {{"modifiers", {"shift"}}, {"code", "KeyX"}},
       "Unknown modifier: shift"},
      {"update_global_shortcut",
       {{"modifiers", {"shift"}}, {"code", "F13"}},
       "Invalid key code: F13"},
      {"update_ptt_shortcut",
       {{"modifiers", {"SHIFT"}}, {"code", "Delete"}},
       "Invalid key code: Delete"},
      {"update_ptt_shortcut",
       {{"modifiers", {"SHIFT", "Hyper"}}, {"code", "KeyP"}},
       "Unknown modifier: Hyper"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    auto answer = call(c.command, c.args);
    ASSERT_TRUE(answer && !answer->ok());
    EXPECT_EQ(answer->error().message, c.error);
  }
  // An empty log shows that every argument error was returned before the first unregister call, so
  // the start-up registrations survive.
  EXPECT_TRUE(hotkeys_.log.empty());
  EXPECT_EQ(hotkeys_.registered(), (std::vector<HotKeySpec>{SHIFT_X, F9, SHIFT_Z}));

  // A missing field is rejected too. The check only requires that the message names the field.
  auto missing = call("update_global_shortcut", {{"code", "KeyX"}});
  ASSERT_TRUE(missing && !missing->ok());
  EXPECT_NE(missing->error().message.find("modifiers"), std::string::npos);
}

TEST_F(ShortcutsTest, FailedRegistrationLeavesNothingRegisteredUntilTheNextGoodUpdate) {
  start_up();
  // Makes the fake refuse Control+Alt+G with its "already taken by another application" text.
  hotkeys_.taken = {CTRL_ALT_G};
  auto refused =
      call("update_global_shortcut", {{"modifiers", {"CONTROL", "ALT"}}, {"code", "KeyG"}});
  ASSERT_TRUE(refused && !refused->ok());
  EXPECT_EQ(
      refused->error().message,
      "Failed to register shortcut: Control+Alt+KeyG is already taken by another application");
  // The "unregister all" had already succeeded, and the refused toggle ends the update before F9
  // and push-to-talk are registered again. The result is an empty list while the slot still holds
  // Shift+Z.
  EXPECT_TRUE(hotkeys_.registered().empty()) << "F9 and push-to-talk must be gone as well";
  EXPECT_EQ(current_ptt_shortcut(), SHIFT_Z) << "the slot still names push-to-talk";

  // The next good update registers all three again, taking the push-to-talk combination from the
  // slot that survived the failure.
  auto restored = call("update_global_shortcut", {{"modifiers", {"SHIFT"}}, {"code", "KeyQ"}});
  ASSERT_TRUE(restored && restored->ok());
  EXPECT_EQ(hotkeys_.registered(),
            (std::vector<HotKeySpec>{HotKeySpec::make(kModShift, KeyCode::KeyQ), F9, SHIFT_Z}));
}

// When "unregister all" fails, its text follows the "Failed to unregister shortcuts: " prefix. The
// log shows that nothing was registered afterwards.
TEST_F(ShortcutsTest, FailedUnregisterRejectsWithItsOwnText) {
  start_up();
  hotkeys_.refuse_unregister_all = true;
  auto answer = call("update_global_shortcut", {{"modifiers", {"SHIFT"}}, {"code", "KeyQ"}});
  ASSERT_TRUE(answer && !answer->ok());
  EXPECT_EQ(answer->error().message, "Failed to unregister shortcuts: the X connection is gone");
  EXPECT_EQ(hotkeys_.log, std::vector<std::string>{"unregister all"});
}

// Calls update_global_shortcut directly, without start_up. With an empty slot, the default Shift+Z
// is registered and also written into the slot.
TEST_F(ShortcutsTest, WithAnEmptySlotTheDefaultPushToTalkIsRegistered) {
  ASSERT_FALSE(current_ptt_shortcut());
  ASSERT_TRUE(update_global_shortcut(hotkeys_, SHIFT_X, err_).ok());
  EXPECT_EQ(hotkeys_.registered(), (std::vector<HotKeySpec>{SHIFT_X, F9, SHIFT_Z}));
  EXPECT_EQ(current_ptt_shortcut(), SHIFT_Z);
}

// The new toggle takes Shift+Z first, so registering push-to-talk again fails with the fake's
// "already registered". The command still succeeds and only writes a warning. Because push-to-talk
// is checked before the toggle, a press of Shift+Z toggles the microphone.
TEST_F(ShortcutsTest, ToggleEqualToPushToTalkWarnsAndThePressTogglesTheMicrophone) {
  start_up();
  auto answer = call("update_global_shortcut", {{"modifiers", {"SHIFT"}}, {"code", "KeyZ"}});
  ASSERT_TRUE(answer && answer->ok());
  EXPECT_EQ(err_.str(),
            "Warning: Failed to re-register PTT shortcut after toggle-hotkey change: Shift+KeyZ is "
            "already registered\n");
  EXPECT_EQ(shortcut_action(SHIFT_Z, HotKeyState::kPressed, current_ptt_shortcut()),
            ShortcutAction::kMicToggle);
}

TEST_F(ShortcutsTest, UpdatePttShortcutReplacesTheSlotAndKeepsTheOldSpecOnFailure) {
  start_up();
  // An empty modifiers array means a bare key. On success the slot takes F8, which replaces
  // Shift+Z in the registered list.
  auto bare_f8 = call("update_ptt_shortcut", {{"modifiers", Json::array()}, {"code", "F8"}});
  ASSERT_TRUE(bare_f8 && bare_f8->ok());
  const HotKeySpec F8 = HotKeySpec::make(0, KeyCode::F8);
  EXPECT_EQ(current_ptt_shortcut(), F8);
  EXPECT_EQ(hotkeys_.registered(), (std::vector<HotKeySpec>{SHIFT_X, F9, F8}));

  hotkeys_.log.clear();
  // F9 is already held by the open-floater shortcut. The log shows that F8 was unregistered before
  // F9 was tried, so the failure leaves the slot naming F8 while F8 is no longer registered.
  auto clash = call("update_ptt_shortcut", {{"modifiers", Json::array()}, {"code", "F9"}});
  ASSERT_TRUE(clash && !clash->ok());
  EXPECT_EQ(clash->error().message, "Failed to register PTT shortcut: F9 is already registered");
  EXPECT_EQ(hotkeys_.log, (std::vector<std::string>{"unregister F8", "register F9"}));
  EXPECT_EQ(current_ptt_shortcut(), F8) << "the slot keeps the old combo";
  EXPECT_FALSE(hotkeys_.is_registered(F8)) << "which is no longer registered";
}

// Releases always give kNone. For presses, a match with the slot wins, then bare F9 opens the
// floater, and the other combinations in this table toggle the floater. When the slot is empty,
// Shift+Z is just another toggle press.
TEST(ShortcutAction, ReleasesAreIgnoredAndPushToTalkComesBeforeF9BeforeTheToggle) {
  struct Case {
    HotKeySpec combo;
    HotKeyState state;
    std::optional<HotKeySpec> ptt;
    ShortcutAction action;
  };
  const Case cases[] = {
      {SHIFT_Z, HotKeyState::kPressed, SHIFT_Z, ShortcutAction::kMicToggle},
      {SHIFT_Z, HotKeyState::kReleased, SHIFT_Z, ShortcutAction::kNone},
      {F9, HotKeyState::kPressed, SHIFT_Z, ShortcutAction::kOpenFloater},
      {F9, HotKeyState::kReleased, SHIFT_Z, ShortcutAction::kNone},
      {F9, HotKeyState::kPressed, F9, ShortcutAction::kMicToggle},  // push-to-talk wins over F9
      {SHIFT_X, HotKeyState::kPressed, SHIFT_Z, ShortcutAction::kToggleFloater},
      {SHIFT_X, HotKeyState::kPressed, SHIFT_X, ShortcutAction::kMicToggle},
      {SHIFT_X, HotKeyState::kPressed, std::nullopt, ShortcutAction::kToggleFloater},
      {SHIFT_Z, HotKeyState::kPressed, std::nullopt, ShortcutAction::kToggleFloater},
      {HotKeySpec::make(kModShift, KeyCode::F9), HotKeyState::kPressed, SHIFT_Z,
       ShortcutAction::kToggleFloater},  // F9 only counts without modifiers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe_hotkey(c.combo));
    EXPECT_EQ(shortcut_action(c.combo, c.state, c.ptt), c.action);
  }
}

// handle_shortcut sends the action through services_.events. The press gives exactly one broadcast
// and the release gives none.
TEST_F(ShortcutsTest, PushToTalkPressEmitsOneMicToggleAndItsReleaseNothing) {
  start_up();
  handle_shortcut(SHIFT_Z, HotKeyState::kPressed, services_);
  handle_shortcut(SHIFT_Z, HotKeyState::kReleased, services_);
  EXPECT_EQ(sink_.events, std::vector<std::string>{"floater-mic-toggle null"});
}

}  // namespace
}  // namespace qf
