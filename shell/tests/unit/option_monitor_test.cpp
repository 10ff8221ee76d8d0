/*
 * Checks the state machine behind the Option key: a tap of either Option key alone emits
 * floater-option-tap, C pressed while Option is held emits floater-generate, and any other key
 * spoils the tap. The state sits behind free functions, so the fixture resets it before and after
 * each test. Tests drive it either through the single handlers emit_ptt_event and
 * handle_option_keydown, or through dispatch_key_event with a set of held Option keys, which is
 * the path the installed monitor uses. Event names are captured by a recording sink and
 * diagnostics by a string stream.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "option_monitor/option_monitor.h"
#include "support/fake_hotkeys.h"

namespace qf {
namespace {

// Records the name of each broadcast event and requires its payload to be null; the other outputs
// are accepted and ignored.
class RecordingSink final : public EventSink {
 public:
  std::vector<std::string> events;
  Outcome emit_all(const std::string& event, const Json& payload) override {
    events.push_back(event);
    EXPECT_TRUE(payload.is_null()) << event;
    return {};
  }
  Outcome emit_to(const std::string&, const std::string&, const Json&) override { return {}; }
  void send(const ChannelRef&, const Json&) override {}
};

using Events = std::vector<std::string>;
constexpr auto L = MonitoredKey::kOptionLeft;
constexpr auto R = MonitoredKey::kOptionRight;
constexpr auto C = MonitoredKey::kC;
constexpr auto OTHER = MonitoredKey::kOther;
// Shift plays the part of any modifier other than Option.
constexpr auto SHIFT = MonitoredKey::kOtherModifier;

class OptionMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_option_state();
    services_.events = &sink_;
    services_.err = &err_;
  }
  void TearDown() override { reset_option_state(); }

  // Reaches (OPTION_DOWN, OPTION_USED) through the handlers themselves, then forgets the output.
  void enter(bool down, bool used) {
    // Pressing Option clears the used flag, so the reset and the press come before the spoiling
    // key, and the release, when wanted, comes last because used survives it.
    reset_option_state();
    emit_ptt_event(L, true, services_);
    if (used) handle_option_keydown(OTHER, true, services_);
    if (!down) emit_ptt_event(L, false, services_);
    ASSERT_EQ(option_down(), down);
    ASSERT_EQ(option_used(), used);
    // Clearing here leaves each row's output holding only what its own call emitted.
    sink_.events.clear();
    err_.str("");
  }

  // Feeds key events through the same path as the real monitor.
  Events feed(std::initializer_list<KeyEvent> events) {
    // A fresh held set is made for each call, but the sink is not cleared, so the result also
    // holds events emitted earlier in the test.
    OptionKeys held;
    for (const KeyEvent& event : events) dispatch_key_event(event, held, services_);
    return sink_.events;
  }

  RecordingSink sink_;
  std::ostringstream err_;
  ShellServices services_;
};

KeyEvent down(MonitoredKey key) {
  return {key, true, false};
}
KeyEvent repeat(MonitoredKey key) {
  return {key, true, true};
}
KeyEvent up(MonitoredKey key) {
  return {key, false, false};
}

// Each row starts from a (down, used) pair, makes one call, and checks the pair and the events
// afterwards. Used survives a release and is cleared only by the next press, so a tap is reported
// only when Option goes up with used false; C emits floater-generate whether or not the tap was
// already spoiled.
TEST_F(OptionMonitorTest, StateTable) {
  enum class Call { kOptionPressed, kOptionReleased, kKeyDown, kCDown, kShiftChanged };
  struct Row {
    bool down, used;
    Call call;
    bool next_down, next_used;
    Events output;
  };
  const Row rows[] = {
      {false, false, Call::kOptionPressed, true, false, {}},
      {false, true, Call::kOptionPressed, true, false, {}},
      {true, false, Call::kKeyDown, true, true, {}},
      {true, false, Call::kCDown, true, true, {"floater-generate"}},
      {true, true, Call::kKeyDown, true, true, {}},
      {true, true, Call::kCDown, true, true, {"floater-generate"}},
      {true, false, Call::kOptionReleased, false, false, {"floater-option-tap"}},
      {true, true, Call::kOptionReleased, false, true, {}},
      // A second report of the state Option is already in changes nothing.
      {true, false, Call::kOptionPressed, true, false, {}},
      {false, false, Call::kOptionReleased, false, false, {}},
      // Other modifiers never touch the flags, whatever they report.
      {true, false, Call::kShiftChanged, true, false, {}},
      {false, true, Call::kShiftChanged, false, true, {}},
      // Keys without Option held do nothing.
      {false, false, Call::kCDown, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << "from (" << row.down << ", " << row.used << ") call "
                                      << static_cast<int>(row.call));
    enter(row.down, row.used);
    switch (row.call) {
      case Call::kOptionPressed:
        emit_ptt_event(R, true, services_);
        break;
      case Call::kOptionReleased:
        emit_ptt_event(R, false, services_);
        break;
      case Call::kKeyDown:
        handle_option_keydown(OTHER, option_down(), services_);
        break;
      case Call::kCDown:
        handle_option_keydown(C, option_down(), services_);
        break;
      case Call::kShiftChanged:
        // Reports the opposite of Option's state, so a flag that followed any modifier would flip
        // and fail the row.
        emit_ptt_event(SHIFT, !option_down(), services_);
        break;
    }
    EXPECT_EQ(option_down(), row.next_down);
    EXPECT_EQ(option_used(), row.next_used);
    EXPECT_EQ(sink_.events, row.output);
  }
}

// The held set tracks which Option keys are down: the tap fires once, when the last of both is
// released. Auto-repeats of Option change nothing, each repeat of C generates again, and a key
// pressed before Option never marks it used.
TEST_F(OptionMonitorTest, KeySequences) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    Events events;
  };
  const Case cases[] = {
      {"tap", {down(L), up(L)}, {"floater-option-tap"}},
      {"right tap", {down(R), up(R)}, {"floater-option-tap"}},
      {"held Option auto-repeats", {down(L), repeat(L), repeat(L), up(L)}, {"floater-option-tap"}},
      {"Option+C", {down(L), down(C), up(C), up(L)}, {"floater-generate"}},
      {"Option+C held: every repeat generates, no tap",
       {down(R), down(C), repeat(C), repeat(C), up(C), up(R)},
       {"floater-generate", "floater-generate", "floater-generate"}},
      {"C released after Option", {down(L), down(C), up(L), up(C)}, {"floater-generate"}},
      {"Shift while Option held", {down(L), down(SHIFT), up(SHIFT), up(L)}, {"floater-option-tap"}},
      {"another letter spoils the tap", {down(L), down(OTHER), up(OTHER), up(L)}, {}},
      {"both Option keys, last released counts once",
       {down(L), down(R), up(R), up(L)},
       {"floater-option-tap"}},
      {"both Option keys, released in press order",
       {down(L), down(R), up(L), up(R)},
       {"floater-option-tap"}},
      {"a key while both held spoils it", {down(L), down(R), down(OTHER), up(R), up(L)}, {}},
      {"C without Option", {down(C), up(C)}, {}},
      {"key held before Option is no key-down",
       {down(OTHER), down(L), up(L), up(OTHER)},
       {"floater-option-tap"}},
      {"two taps", {down(L), up(L), down(L), up(L)}, {"floater-option-tap", "floater-option-tap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset_option_state();
    sink_.events.clear();
    OptionKeys held;
    for (const KeyEvent& event : c.keys) dispatch_key_event(event, held, services_);
    EXPECT_EQ(sink_.events, c.events);
    // Every sequence ends with both Option keys up, so the state must show Option released.
    EXPECT_FALSE(option_down());
  }
}

// One line is written per emitted event; the second Option release, spoiled by C, writes nothing.
TEST_F(OptionMonitorTest, WritesOneDiagnosticLinePerEvent) {
  feed({down(L), up(L), down(L), down(C), up(C), up(L)});
  EXPECT_EQ(err_.str(),
            "Option: clean tap → emit floater-option-tap\n"
            "Option+C → emit floater-generate\n");
}

// Once install_ptt_monitor succeeds, events handed to the fake monitor's handler reach the same
// state machine; a monitor that refuses installation makes the install fail with that monitor's
// message unchanged.
TEST_F(OptionMonitorTest, InstallHandsTheMonitorsEventsToTheStateMachine) {
  testing::FakeKeyMonitor monitor;
  services_.key_monitor = &monitor;
  ASSERT_TRUE(install_ptt_monitor(services_).ok());
  ASSERT_TRUE(monitor.installed());
  monitor.handler(down(R));
  monitor.handler(up(R));
  EXPECT_EQ(sink_.events, Events{"floater-option-tap"});

  testing::FakeKeyMonitor broken;
  broken.refuse = Error{"the X server has no XInput extension"};
  services_.key_monitor = &broken;
  auto refused = install_ptt_monitor(services_);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, "the X server has no XInput extension");
}

// The capability follows whether the monitor in services_ has been installed, so the same command
// answers false before install_ptt_monitor and true after it.
TEST_F(OptionMonitorTest, CapabilitiesTellThePageWhetherTheShellWatchesOption) {
  CommandTable table;
  register_option_monitor_commands(table);
  testing::FakeKeyMonitor monitor;
  services_.key_monitor = &monitor;
  auto before = testing::call_command(table, services_, "get_shell_capabilities", Json::object());
  ASSERT_TRUE(before && before->ok());
  EXPECT_EQ(before->value().dump(), R"({"option_key_monitor":false})");
  ASSERT_TRUE(install_ptt_monitor(services_).ok());
  auto after = testing::call_command(table, services_, "get_shell_capabilities", Json::object());
  ASSERT_TRUE(after && after->ok());
  EXPECT_EQ(after->value().dump(), R"({"option_key_monitor":true})");
}

}  // namespace
}  // namespace qf
