// An environment read from a fixed table, for tests of settings taken from the environment.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "base/environment.h"

namespace qf {

inline Environment fake_environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const std::string& name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace qf
