/*
 * Sorts the command line before GTK starts and reads the switches and environment settings the
 * shell acts on. read_command_line walks the arguments once. It passes over its own switches and
 * any GTK switch that gtk_switch finds in kGtkSwitches, and it stops at the first switch it does
 * not know. answer_command_line turns that result into text on out or err plus an exit status.
 * parse_launch_options and gpu_buffers_setting read the settings for a normal run, and
 * automation_identity splits the configured version into three numbers.
 */
#include "app/launch_options.h"

#include <algorithm>
#include <charconv>
#include <ostream>
#include <string_view>

namespace qf {
namespace {

struct GtkSwitch {
  std::string_view name;
  // Whether it takes a value, given as "--name=value" or as the next argument.
  bool takes_value;
};

// GTK 3's documented standard switches, including the X11 backend's, which gtk_init_check takes
// out of the arguments itself.
constexpr GtkSwitch kGtkSwitches[] = {
    {"--gtk-module", true},   {"--gtk-debug", true},
    {"--gtk-no-debug", true}, {"--gdk-debug", true},
    {"--gdk-no-debug", true}, {"--class", true},
    {"--name", true},         {"--display", true},
    {"--screen", true},       {"--g-fatal-warnings", false},
    {"--sync", false},        {"--no-xshm", false},
};

// Matches the whole name exactly and case-sensitively, so "--display" is found but "--displ" and
// "--DISPLAY" are not; gives nullptr when absent.
const GtkSwitch* gtk_switch(std::string_view name) {
  auto found = std::find_if(std::begin(kGtkSwitches), std::end(kGtkSwitches),
                            [&](const GtkSwitch& known) { return known.name == name; });
  return found == std::end(kGtkSwitches) ? nullptr : found;
}

}  // namespace

std::optional<std::string> gpu_buffers_setting(const Environment& env, bool has_render_node) {
  // The check is on whether the variable is set at all, not on its value, so any setting the user
  // made is kept; with a render node nothing is changed either.
  if (has_render_node || env(kDisableGpuBuffersVariable)) return std::nullopt;
  return "1";
}

CommandLine read_command_line(std::span<const std::string> args) {
  bool help = false;
  bool version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Nothing after "--" is checked, so "-- --bogus" still starts the program.
    if (arg == "--") break;
    // A lone "-" is a plain argument, as GLib's option parser reads it.
    if (arg.size() < 2 || arg.front() != '-') continue;
    // parse_launch_options reads this switch later; here it only has to pass as known.
    if (arg == "--automation") continue;
    // Help and version are only recorded, so a later unknown switch still wins: "--help --bogus"
    // reports --bogus.
    if (arg == "--help") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    std::string_view name = arg;
    // Only the first '=' splits, so "--name=a=b" has the name "--name" and the value "a=b".
    std::size_t equals = name.find('=');
    bool inline_value = equals != std::string_view::npos;
    if (inline_value) name = name.substr(0, equals);
    const GtkSwitch* known = gtk_switch(name);
    // A switch without a value does not take one after "=" either.
    if (!known || (inline_value && !known->takes_value)) {
      // The whole argument is reported, value included, e.g. "--sync=1" rather than "--sync".
      return {CommandLineAction::kUsageError, arg};
    }
    // The value of "--display :1" is the next argument, whatever it looks like.
    if (known->takes_value && !inline_value) ++i;
  }
  // Help is tested before version, so "--version --help" prints the help.
  if (help) return {CommandLineAction::kPrintHelp, {}};
  if (version) return {CommandLineAction::kPrintVersion, {}};
  return {};
}

std::string help_text() {
  return "Usage: quorix-flow [OPTION...]\n"
         "\n"
         "Quorix Flow: dictation and structured reports for radiologists.\n"
         "\n"
         "Options:\n"
         "  --help        Show this help and exit\n"
         "  --version     Show the version and exit\n"
         "  --automation  Let a WebDriver service (WebKitWebDriver) drive the program\n"
         "\n"
         "GTK's standard options (--display, --name, --class, --gtk-module, --g-fatal-warnings,\n"
         "--gtk-debug, --gdk-debug, ...) are accepted as well.\n"
         "\n"
         "Environment: QF_BACKEND_URL, QF_COLLECTOR_URL, QF_AUTH_EMULATOR_HOST and QF_SPEECH_URL\n"
         "replace the service addresses built into the program; QF_DATA_DIR moves its browser\n"
         "storage.\n";
}

std::string version_line() {
  return std::string(kProductName) + " " + compiled_version();
}

std::optional<int> answer_command_line(std::span<const std::string> args, std::ostream& out,
                                       std::ostream& err) {
  CommandLine command_line = read_command_line(args);
  switch (command_line.action) {
    case CommandLineAction::kRun:
      return std::nullopt;
    case CommandLineAction::kPrintHelp:
      out << help_text() << std::flush;
      return 0;
    case CommandLineAction::kPrintVersion:
      out << version_line() << '\n' << std::flush;
      return 0;
    // A usage error writes nothing to out: the unknown switch and the full help go to err, with
    // status 2.
    case CommandLineAction::kUsageError:
      err << "quorix-flow: unknown option " << command_line.unknown << "\n\n"
          << help_text() << std::flush;
      return 2;
  }
  // Reached only for an action outside the enum, which is treated as a normal start.
  return std::nullopt;
}

LaunchOptions parse_launch_options(std::span<const std::string> args, const Environment& env) {
  LaunchOptions options;
  // Unlike read_command_line, this scan neither stops at "--" nor skips the values of GTK
  // switches: any argument equal to "--automation" sets the flag.
  for (const std::string& arg : args) {
    if (arg == "--automation") options.automation = true;
  }
  // Only the exact value 1 turns them on: a stray setting must not silently replace the user's
  // microphone.
  options.mock_capture_devices = env("QF_MOCK_CAPTURE_DEVICES") == "1";
  return options;
}

AutomationIdentity automation_identity(const ShellConfig& config) {
  AutomationIdentity identity;
  identity.name = config.product_name;
  // Pointers let one loop fill major, minor and micro in order; parts it never reaches keep their
  // default 0.
  unsigned* parts[] = {&identity.major, &identity.minor, &identity.micro};
  const char* cursor = config.version.data();
  const char* end = cursor + config.version.size();
  for (unsigned* part : parts) {
    unsigned value = 0;
    // from_chars reads decimal digits only. A leading letter or sign, or a number too large for
    // unsigned, stops the loop, e.g. "v1.2" gives 0.0.0.
    auto [next, error] = std::from_chars(cursor, end, value);
    if (error != std::errc()) break;
    *part = value;
    cursor = next;
    // The loop stops at anything but '.', so "1.2" gives 1.2.0, "1.2.3-beta" gives 1.2.3 and
    // "1..3" gives 1.0.0.
    if (cursor == end || *cursor != '.') break;
    ++cursor;
  }
  return identity;
}

}  // namespace qf
