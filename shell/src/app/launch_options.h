// How this process was started: the command-line switches and environment settings that change
// what the window shell enables.
#pragma once

#include <span>
#include <string>

#include "app/config.h"
#include "base/environment.h"

namespace qf {

struct LaunchOptions {
  // `--automation`, the switch a WebDriver service passes to the program it launches: the web
  // context accepts an automation session and the web views can be driven by it.
  bool automation = false;
  // QF_MOCK_CAPTURE_DEVICES=1: WebKit's mock capture devices stand in for the microphone, so that
  // dictation can run on a machine without a sound card.
  bool mock_capture_devices = false;
};

// Reads the options from the program's arguments (without the program name) and the environment.
// Arguments the shell does not know are left to GTK and otherwise ignored.
LaunchOptions parse_launch_options(std::span<const std::string> args, const Environment& env);

// The program's name and version as an automation session reports them to its driver.
struct AutomationIdentity {
  std::string name;
  unsigned major = 0;
  unsigned minor = 0;
  unsigned micro = 0;
};

// The identity for `config`: its product name and its version, read as major.minor.micro (missing
// or unreadable parts count as 0).
AutomationIdentity automation_identity(const ShellConfig& config);

// The line written to standard error when mock capture devices are on.
inline constexpr const char* kMockCaptureWarning =
    "Warning: QF_MOCK_CAPTURE_DEVICES=1: WebKit's mock capture devices replace the microphone; "
    "dictation hears a generated tone, not the user.";

}  // namespace qf
