/*
 * Checks how permission answers are derived and served. Pure tables map a trust flag or a
 * microphone state to a PermissionStatus. The number of capture sources, counted from ALSA and
 * PulseAudio listings, decides the microphone state, and settings_command picks the program that
 * opens a settings pane. The command tests run the registered commands against a fake probe, key
 * monitor and opener wired into ShellServices.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "permissions/permissions.h"
#include "support/fake_hotkeys.h"

namespace qf {
namespace {

using testing::call_command;

const std::string NOT_TRUSTED =
    "Accessibility access not granted. The global hold-to-talk hotkey will not work until you "
    "enable it in System Settings.";
const std::string PROMPT =
    "macOS will show the Accessibility permission dialog. If you don't see it (e.g. you've "
    "dismissed it before), use 'Open Settings'.";

// Accessibility is a pure function of one flag; a denied check still allows a request, and the
// request answer for false is prompt rather than denied.
TEST(PermissionTables, Accessibility) {
  EXPECT_EQ(check_accessibility_status(true),
            (PermissionStatus{"granted", false, "Accessibility access granted"}));
  EXPECT_EQ(check_accessibility_status(false), (PermissionStatus{"denied", true, NOT_TRUSTED}));
  EXPECT_EQ(request_accessibility_status(true),
            (PermissionStatus{"granted", false, "Accessibility access granted"}));
  EXPECT_EQ(request_accessibility_status(false), (PermissionStatus{"prompt", true, PROMPT}));
}

// Every state except authorized, including the out-of-range 7, gets the same request answer;
// out-of-range values check as unknown, and only the not-determined state's check allows a
// request.
TEST(PermissionTables, Microphone) {
  struct Row {
    int state;
    PermissionStatus check;
    PermissionStatus request;
  };
  const PermissionStatus please{"prompt", true, "Please grant microphone access when prompted"};
  const Row rows[] = {
      {kMicNotDetermined, {"prompt", true, "Microphone permission not yet requested"}, please},
      {kMicRestricted, {"denied", false, "Microphone access restricted by system policy"}, please},
      {kMicDenied,
       {"denied", false, "Microphone access denied. Please enable it in System Settings."},
       please},
      {kMicAuthorized,
       {"granted", false, "Microphone access granted"},
       {"granted", false, "Microphone access already granted"}},
      {kMicUnknown, {"unknown", false, "Unknown permission status"}, please},
      {7, {"unknown", false, "Unknown permission status"}, please},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    EXPECT_EQ(check_microphone_status(row.state), row.check);
    EXPECT_EQ(request_microphone_status(row.state), row.request);
  }
}

// The serialised keys must come out in the order status, can_request, message.
TEST(PermissionTables, StatusSerialisesItsKeysInOrder) {
  EXPECT_EQ(PermissionStatus({"granted", false, "Microphone access granted"}).to_json().dump(),
            R"({"status":"granted","can_request":false,"message":"Microphone access granted"})");
}

// Any positive count means a microphone exists and is reported authorized; zero sources and an
// error while listing them both map to unknown.
TEST(CaptureSources, StateFollowsWhetherAnySourceExists) {
  EXPECT_EQ(microphone_state_from_sources(2), kMicAuthorized);
  EXPECT_EQ(microphone_state_from_sources(0), kMicUnknown);
  EXPECT_EQ(microphone_state_from_sources(Error{"no sound system"}), kMicUnknown);
}

// A line is counted when it lists a capture stream; playback-only HDMI lines and empty input give
// 0.
TEST(CaptureSources, AlsaCountsDevicesWithCaptureStreams) {
  const char* pcm =
      "00-00: ALC3246 Analog : ALC3246 Analog : playback 1 : capture 1\n"
      "00-03: HDMI 0 : HDMI 0 : playback 1\n"
      "00-07: HDMI 1 : HDMI 1 : playback 1\n"
      "01-00: USB Audio : USB Audio : capture 1\n";
  EXPECT_EQ(count_alsa_capture_devices(pcm), 2);
  EXPECT_EQ(count_alsa_capture_devices("00-03: HDMI 0 : HDMI 0 : playback 1\n"), 0);
  EXPECT_EQ(count_alsa_capture_devices(""), 0);
}

// Sources whose name ends in .monitor echo an output and are not counted, which leaves only the
// input source.
TEST(CaptureSources, PulseCountsSourcesButNotOutputMonitors) {
  const char* sources =
      "49\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tPipeWire\ts32le 2ch "
      "48000Hz\tSUSPENDED\n"
      "50\talsa_input.pci-0000_00_1f.3.analog-stereo\tPipeWire\ts32le 2ch 48000Hz\tSUSPENDED\n";
  EXPECT_EQ(count_pulse_capture_sources(sources), 1);
  EXPECT_EQ(count_pulse_capture_sources("1\tauto_null.monitor\tmodule-null-sink.c\ts16le\tIDLE\n"),
            0);
  EXPECT_EQ(count_pulse_capture_sources(""), 0);
}

// A non-blank override is split like a shell line, with quotes grouping words; a blank one is
// ignored. Without an override, a known program that the predicate reports as available is used,
// and when none is available a fixed fallback with a pane argument is still returned.
TEST(SettingsCommand, OverrideThenKnownProgramsThenTheControlCentre) {
  auto none = [](const std::string&) { return false; };
  auto only = [](std::string program) {
    return [program](const std::string& p) { return p == program; };
  };
  EXPECT_EQ(settings_command(SettingsPane::kMicrophone, "my-settings --pane 'sound input'", none),
            (std::vector<std::string>{"my-settings", "--pane", "sound input"}));
  EXPECT_EQ(settings_command(SettingsPane::kMicrophone, "   ", only("pavucontrol")),
            (std::vector<std::string>{"pavucontrol", "--tab=4"}));
  EXPECT_EQ(settings_command(SettingsPane::kMicrophone, std::nullopt, only("gnome-control-center")),
            (std::vector<std::string>{"gnome-control-center", "sound"}));
  EXPECT_EQ(
      settings_command(SettingsPane::kAccessibility, std::nullopt, only("xfce4-keyboard-settings")),
      (std::vector<std::string>{"xfce4-keyboard-settings"}));
  EXPECT_EQ(settings_command(SettingsPane::kAccessibility, std::nullopt, none),
            (std::vector<std::string>{"gnome-control-center", "keyboard"}));
}

// SetUp installs the fake monitor with a no-op handler, so accessibility is granted by default;
// call expects success and returns a default Json on failure so the test can go on.
class PermissionCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_permission_commands(table_);
    services_.permissions = &probe_;
    services_.key_monitor = &monitor_;
    services_.opener = &opener_;
    ASSERT_TRUE(monitor_.install([](const KeyEvent&) {}).ok());
  }
  Json call(const std::string& name) {
    auto answer = call_command(table_, services_, name, Json::object());
    EXPECT_TRUE(answer && answer->ok());
    return answer && answer->ok() ? answer->value() : Json();
  }

  CommandTable table_;
  ShellServices services_;
  testing::FakePermissionProbe probe_;
  testing::FakeKeyMonitor monitor_;
  testing::FakeOpener opener_;
};

// Granted needs both a session where global keys can be observed and an installed monitor; without
// either one, the check returns denied.
TEST_F(PermissionCommandsTest, AccessibilityNeedsAnObservableSessionAndARunningMonitor) {
  EXPECT_EQ(call("check_accessibility_permission")["status"], "granted");
  EXPECT_EQ(call("request_accessibility_permission")["status"], "granted");

  probe_.global_keys = false;  // A Wayland session: X clients do not see other windows' keys.
  EXPECT_EQ(call("check_accessibility_permission"), check_accessibility_status(false).to_json());
  EXPECT_EQ(call("request_accessibility_permission"),
            request_accessibility_status(false).to_json());

  probe_.global_keys = true;
  testing::FakeKeyMonitor never_installed;
  services_.key_monitor = &never_installed;
  EXPECT_EQ(call("check_accessibility_permission")["status"], "denied");
}

// The fake probe's defaults report at least one source, so the microphone starts out granted; with
// zero sources both commands return the unknown state's table entries.
TEST_F(PermissionCommandsTest, MicrophoneFollowsTheCaptureSources) {
  EXPECT_EQ(call("check_microphone_permission").dump(),
            R"({"status":"granted","can_request":false,"message":"Microphone access granted"})");
  EXPECT_EQ(call("request_microphone_permission")["message"], "Microphone access already granted");

  probe_.sources = 0;
  EXPECT_EQ(call("check_microphone_permission"), check_microphone_status(kMicUnknown).to_json());
  EXPECT_EQ(call("request_microphone_permission"),
            request_microphone_status(kMicUnknown).to_json());
}

// The microphone override is read from QF_MICROPHONE_SETTINGS_COMMAND and split into words; with
// the accessibility variable unset, the installed program is chosen. Success answers null, and for
// both commands a refusal from the opener is passed on behind a fixed prefix.
TEST_F(PermissionCommandsTest, SettingsCommandsStartTheProgramOrFailWithTheirPrefix) {
  ::setenv("QF_MICROPHONE_SETTINGS_COMMAND", "sound-panel --input", 1);
  ::unsetenv("QF_ACCESSIBILITY_SETTINGS_COMMAND");
  opener_.installed = {"xfce4-keyboard-settings"};
  EXPECT_EQ(call("open_system_microphone_settings"), Json(nullptr));
  EXPECT_EQ(call("open_accessibility_settings"), Json(nullptr));
  EXPECT_EQ(opener_.started, (std::vector<std::vector<std::string>>{{"sound-panel", "--input"},
                                                                    {"xfce4-keyboard-settings"}}));

  opener_.refuse = "Failed to execute child process “sound-panel” (No such file or directory)";
  for (const char* name : {"open_system_microphone_settings", "open_accessibility_settings"}) {
    auto answer = call_command(table_, services_, name, Json::object());
    ASSERT_TRUE(answer && !answer->ok());
    EXPECT_EQ(answer->error().message, "Failed to open System Settings: " + *opener_.refuse);
  }
  ::unsetenv("QF_MICROPHONE_SETTINGS_COMMAND");
}

}  // namespace
}  // namespace qf
