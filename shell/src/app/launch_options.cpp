#include "app/launch_options.h"

#include <charconv>

namespace qf {

LaunchOptions parse_launch_options(std::span<const std::string> args, const Environment& env) {
  LaunchOptions options;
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
  unsigned* parts[] = {&identity.major, &identity.minor, &identity.micro};
  const char* cursor = config.version.data();
  const char* end = cursor + config.version.size();
  for (unsigned* part : parts) {
    unsigned value = 0;
    auto [next, error] = std::from_chars(cursor, end, value);
    if (error != std::errc()) break;
    *part = value;
    cursor = next;
    if (cursor == end || *cursor != '.') break;
    ++cursor;
  }
  return identity;
}

}  // namespace qf
