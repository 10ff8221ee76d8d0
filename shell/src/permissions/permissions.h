// Operating-system permissions as the page sees them: whether the hot keys and key monitor can
// see other applications, and whether dictation can capture audio.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/command_table.h"

namespace qf {

// The answer of every permission query; serialised with its keys in this order.
struct PermissionStatus {
  std::string status;  // "granted", "denied", "prompt" or "unknown"
  bool can_request = false;
  std::string message;
  Json to_json() const;
  bool operator==(const PermissionStatus&) const = default;
};

// Microphone authorisation states. Anything else the system might report is "unknown".
enum MicrophoneAuthorization : int {
  kMicNotDetermined = 0,
  kMicRestricted = 1,
  kMicDenied = 2,
  kMicAuthorized = 3,
  kMicUnknown = -1,
};

PermissionStatus check_accessibility_status(bool trusted);
PermissionStatus request_accessibility_status(bool trusted);
PermissionStatus check_microphone_status(int state);
PermissionStatus request_microphone_status(int state);

// The shell grants the page's microphone requests itself, so a capture source is all dictation
// needs: with one the state is authorised; with none (or when the system cannot say) it is
// unknown.
int microphone_state_from_sources(const Result<int>& sources);

// Capture devices in the text of /proc/asound/pcm ("00-00: id : name : playback 1 : capture 1").
int count_alsa_capture_devices(std::string_view pcm_text);
// Input sources in `pactl list short sources` output, without the monitors of output devices.
int count_pulse_capture_sources(std::string_view pactl_text);

// The desktop settings each settings command opens.
enum class SettingsPane { kAccessibility, kMicrophone };

// The command line that opens `pane`: the environment override when set (QF_ACCESSIBILITY_
// SETTINGS_COMMAND or QF_MICROPHONE_SETTINGS_COMMAND, split like a shell would), else the first
// known settings program that `installed` finds, else the desktop's control centre.
std::vector<std::string> settings_command(SettingsPane pane,
                                          const std::optional<std::string>& override_text,
                                          const std::function<bool(const std::string&)>& installed);
// The environment variable that overrides the command for `pane`.
const char* settings_command_variable(SettingsPane pane);
// Splits a command line at blanks, honouring single and double quotes.
std::vector<std::string> split_command_line(std::string_view text);

// Adds the four permission queries and the two settings commands.
void register_permission_commands(CommandTable& table);

}  // namespace qf
