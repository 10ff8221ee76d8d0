// How this process was started: the command-line switches and environment settings that change
// what the window shell enables.
#pragma once

#include <iosfwd>
#include <optional>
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

// The variable with which WebKit is told not to hand its frames to the window as GPU buffers.
inline constexpr const char* kDisableGpuBuffersVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

// What to set kDisableGpuBuffersVariable to before the first web view exists; nothing leaves it
// as it is. Without a GPU render node WebKit's GPU-buffer path falls back to copying every frame
// of a window whole through shared memory (a full-monitor panel then takes ~100 ms a frame); its
// X11 path redraws only what changed. A value the user set is kept either way.
std::optional<std::string> gpu_buffers_setting(const Environment& env, bool has_render_node);

// What the command line asks for before any window exists.
enum class CommandLineAction {
  kRun,           // start the program (with whatever switches parse_launch_options reads)
  kPrintHelp,     // --help
  kPrintVersion,  // --version
  kUsageError,    // a switch that neither the program nor GTK knows
};

struct CommandLine {
  CommandLineAction action = CommandLineAction::kRun;
  // The first switch that was not understood (kUsageError only).
  std::string unknown;
};

// Sorts the program's arguments (without the program name). The program's own switches are
// `--automation`, `--help` and `--version`; GTK's documented standard switches are accepted too
// (GTK takes them itself), with their value either after "=" or as the next argument. An unknown
// switch outweighs --help, and --help outweighs --version. Arguments that do not begin with "-",
// and everything after "--", are not switches and are ignored.
CommandLine read_command_line(std::span<const std::string> args);

// The text --help prints.
std::string help_text();

// The line --version prints: "Quorix Flow <version>".
std::string version_line();

// Answers --help, --version or a usage error by writing to `out` or `err`, and returns the exit
// status (0, or 2 for a usage error). Returns nothing when the program should start. Needs no
// display: it runs before GTK is initialised.
std::optional<int> answer_command_line(std::span<const std::string> args, std::ostream& out,
                                       std::ostream& err);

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
