// Reading the process environment through a function, so that code which depends on it can be
// tested with an environment of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qf {

// Looks up one environment variable; nothing when it is not set.
using Environment = std::function<std::optional<std::string>(const std::string& name)>;

// The environment of this process.
Environment process_environment();

}  // namespace qf
