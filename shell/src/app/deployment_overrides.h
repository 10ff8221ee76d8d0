// The command `get_deployment_overrides`: where the UI should find the outside services when they
// run somewhere other than the build's defaults (a local stack on other ports, a test run).
#pragma once

#include <iosfwd>
#include <string_view>

#include "base/environment.h"
#include "bridge/command_table.h"
#include "bridge/json.h"

namespace qf {

// Whether `value` is an absolute URL with one of `schemes`, a host, an optional port and an
// optional path, without user information or white space.
bool is_service_url(std::string_view value, std::initializer_list<std::string_view> schemes);

// Whether `value` is host:port (a host name, an IPv4 address or a bracketed IPv6 address).
bool is_host_port(std::string_view value);

// The overrides set in `env`: backendUrl (QF_BACKEND_URL), collectorUrl (QF_COLLECTOR_URL),
// authEmulatorHost (QF_AUTH_EMULATOR_HOST) and speechUrl (QF_SPEECH_URL). A key is present only
// when its variable is set, not empty and well formed; a malformed value is left out with a
// warning line on `err`.
Json read_deployment_overrides(const Environment& env, std::ostream& err);

// Adds `get_deployment_overrides`, answering from `env` at every call.
void register_deployment_commands(CommandTable& table, Environment env);

}  // namespace qf
