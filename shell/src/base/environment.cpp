/*
 * Wraps getenv so that an unset variable gives nothing and a set one gives a copied string.
 */
#include "base/environment.h"

#include <cstdlib>

namespace qf {

Environment process_environment() {
  return [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace qf
