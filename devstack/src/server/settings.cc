/*
 * Reads the service settings from QF_DEVSTACK_* environment variables and --flags, then checks
 * each one into ServiceSettings. All values are first gathered as strings in a single map keyed by
 * flag name, so a flag overrides its variable and a later flag overrides an earlier one. Only the
 * names listed in kEnv are accepted, and every error carries code 2.
 */
#include "server/settings.h"

#include <cstdlib>
#include <map>

#include "core/pagination.h"

namespace qf {

namespace {

// Trailing slashes are stripped and empty items dropped: "a/,,b//" gives {"a", "b"}. `start <=
// size` still reads the text after the last comma, and a trailing comma yields an empty item that
// is dropped.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string item = text.substr(start, comma - start);
    while (!item.empty() && item.back() == '/') item.pop_back();
    if (!item.empty()) out.push_back(item);
    start = comma + 1;
  }
  return out;
}

Result<int> read_port(const std::string& name, const std::string& text) {
  auto value = parse_int(text);
  // Only 1 to 65535 is accepted; text that parse_int rejects gives the same error.
  if (!value || *value < 1 || *value > 65535) return Error{2, name + " must be a port number"};
  return static_cast<int>(*value);
}

std::string default_data_dir() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME wins, then HOME; with neither set, the path is relative to the working
  // directory.
  if (xdg && *xdg) return std::string(xdg) + "/quorix-flow/devstack";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/quorix-flow/devstack";
}

}  // namespace

Result<ServiceSettings> read_settings(int argc, char** argv) {
  std::map<std::string, std::string> values;
  static const std::map<std::string, std::string> kEnv = {
      {"data-dir", "QF_DEVSTACK_DATA"},
      {"backend-port", "QF_DEVSTACK_BACKEND_PORT"},
      {"collector-port", "QF_DEVSTACK_COLLECTOR_PORT"},
      {"project-id", "QF_DEVSTACK_PROJECT_ID"},
      {"auth-emulator", "QF_DEVSTACK_AUTH_EMULATOR"},
      {"cors-origins", "QF_DEVSTACK_CORS_ORIGINS"},
      {"event-delay-ms", "QF_DEVSTACK_EVENT_DELAY_MS"},
      {"test-hooks", "QF_DEVSTACK_TEST_HOOKS"}};
  for (const auto& [flag, env] : kEnv) {
    // Variables set to an empty string are ignored.
    if (const char* v = std::getenv(env.c_str()); v && *v) values[flag] = v;
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Positional arguments are rejected; every argument must be a --flag.
    if (arg.rfind("--", 0) != 0) return Error{2, "unexpected argument " + arg};
    std::string key = arg.substr(2), value;
    size_t eq = key.find('=');
    if (eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (key == "auth-emulator" || key == "test-hooks") {
      value = "1";
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return Error{2, "missing value for --" + key};
    }
    // The name is checked after its value is consumed, so "--foo bar" reports unknown flag --foo.
    if (!kEnv.count(key)) return Error{2, "unknown flag --" + key};
    values[key] = value;
  }
  ServiceSettings s;
  s.data_dir = values.count("data-dir") ? values["data-dir"] : default_data_dir();
  if (values.count("backend-port")) {
    auto port = read_port("backend port", values["backend-port"]);
    if (!port) return port.error();
    s.backend_port = *port;
  }
  if (values.count("collector-port")) {
    auto port = read_port("collector port", values["collector-port"]);
    if (!port) return port.error();
    s.collector_port = *port;
  }
  if (values.count("project-id")) s.project_id = values["project-id"];
  if (values.count("auth-emulator")) {
    const std::string& v = values["auth-emulator"];
    // Only "1", "true" or "yes" enable it; any other value disables it.
    s.auth_emulator = v == "1" || v == "true" || v == "yes";
  }
  if (values.count("event-delay-ms")) {
    auto delay = parse_int(values["event-delay-ms"]);
    // Delays from 0 to 60000 ms are accepted; 0 sends events back to back.
    if (!delay || *delay < 0 || *delay > 60'000)
      return Error{2, "event delay must be 0 to 60000 milliseconds"};
    s.event_delay_ms = static_cast<int>(*delay);
  }
  if (values.count("test-hooks")) {
    const std::string& v = values["test-hooks"];
    s.test_hooks = v == "1" || v == "true" || v == "yes";
  }
  if (values.count("cors-origins")) s.cors_origins = split_commas(values["cors-origins"]);
  // Checked last, so an explicit "--project-id=" fails here as well.
  if (s.project_id.empty()) return Error{2, "project id must not be empty"};
  return s;
}

}  // namespace qf
