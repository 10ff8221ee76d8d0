/*
 * Validates service addresses taken from environment variables and serves them to the page through
 * the get_deployment_overrides command. read_deployment_overrides walks the fixed key table and
 * reads each variable through the Environment. It checks the form with is_service_url or
 * is_host_port and keeps only valid, non-empty values. The command re-reads the environment on
 * every call. All checks are syntactic: scheme, host characters, optional or required port, and no
 * user information or white space.
 */
#include "app/deployment_overrides.h"

#include <algorithm>
#include <charconv>
#include <ostream>

namespace qf {
namespace {

bool is_port(std::string_view text) {
  // At most five digits are allowed. So "65536" reaches the range check and fails there, "0" fails
  // the lower bound, and "080" passes as 80.
  if (text.empty() || text.size() > 5) return false;
  unsigned port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  return error == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

bool is_host(std::string_view text) {
  if (text.empty()) return false;
  // A bracketed IPv6 host needs at least one character inside, and only hex digits, ':' and '.',
  // as in "[::1]".
  if (text.front() == '[') {
    if (text.size() < 3 || text.back() != ']') return false;
    std::string_view inside = text.substr(1, text.size() - 2);
    return std::all_of(inside.begin(), inside.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
             c == ':' || c == '.';
    });
  }
  // Host names may not start with '.' or '-' or end with '-'; a trailing dot is still accepted.
  if (text.front() == '.' || text.front() == '-' || text.back() == '-') return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
  });
}

// host or host:port; the port, when present, must be valid.
bool is_authority(std::string_view text, bool port_required) {
  // rfind takes the last colon, so "[::1]:9099" splits before 9099. In "[::1]" a ']' follows the
  // last colon, so there is no port and a required port fails.
  std::size_t colon = text.rfind(':');
  // A colon inside brackets belongs to an IPv6 address, not to the port.
  if (colon != std::string_view::npos && text.find(']', colon) != std::string_view::npos) {
    colon = std::string_view::npos;
  }
  if (colon == std::string_view::npos) return !port_required && is_host(text);
  return is_host(text.substr(0, colon)) && is_port(text.substr(colon + 1));
}

struct OverrideKey {
  const char* key;
  const char* variable;
  enum Kind { kHttp, kWebSocket, kHostPort } kind;
};

constexpr OverrideKey kKeys[] = {
    {"backendUrl", "QF_BACKEND_URL", OverrideKey::kHttp},
    {"collectorUrl", "QF_COLLECTOR_URL", OverrideKey::kHttp},
    {"authEmulatorHost", "QF_AUTH_EMULATOR_HOST", OverrideKey::kHostPort},
    {"speechUrl", "QF_SPEECH_URL", OverrideKey::kWebSocket},
};

bool well_formed(const OverrideKey& key, std::string_view value) {
  switch (key.kind) {
    case OverrideKey::kHttp:
      return is_service_url(value, {"http", "https"});
    case OverrideKey::kWebSocket:
      return is_service_url(value, {"ws", "wss"});
    case OverrideKey::kHostPort:
      return is_host_port(value);
  }
  return false;
}

const char* expected_form(const OverrideKey& key) {
  switch (key.kind) {
    case OverrideKey::kHttp:
      return "an http:// or https:// URL";
    case OverrideKey::kWebSocket:
      return "a ws:// or wss:// URL";
    case OverrideKey::kHostPort:
      return "host:port";
  }
  return "";
}

}  // namespace

bool is_service_url(std::string_view value, std::initializer_list<std::string_view> schemes) {
  // Only the first "://" separates the scheme, and scheme matching is case-sensitive, so "HTTPS"
  // is refused.
  std::size_t separator = value.find("://");
  if (separator == std::string_view::npos) return false;
  std::string_view scheme = value.substr(0, separator);
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  std::string_view rest = value.substr(separator + 3);
  // White space and control characters have no place in a URL; user information would put a
  // password into an environment variable and from there into the page.
  if (std::any_of(rest.begin(), rest.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7f; })) {
    return false;
  }
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  return is_authority(authority, false);
}

bool is_host_port(std::string_view value) {
  return is_authority(value, true);
}

Json read_deployment_overrides(const Environment& env, std::ostream& err) {
  Json overrides = Json::object();
  for (const OverrideKey& key : kKeys) {
    std::optional<std::string> value = env(key.variable);
    // Unset and empty variables are skipped silently; only malformed values produce a warning.
    if (!value || value->empty()) continue;
    if (!well_formed(key, *value)) {
      // The value itself is not repeated: it may hold something that does not belong in a log.
      err << "Warning: Ignoring " << key.variable << ": it must be " << expected_form(key) << '\n'
          << std::flush;
      continue;
    }
    // The JSON key is the table's camelCase name, not the variable name.
    overrides[key.key] = *value;
  }
  return overrides;
}

void register_deployment_commands(CommandTable& table, Environment env) {
  table.add_sync<NoParams>("get_deployment_overrides", no_params,
                           [env = std::move(env)](NoParams&, CommandContext& ctx) -> Result<Json> {
                             return read_deployment_overrides(env, *ctx.services.err);
                           });
}

}  // namespace qf
