// The JSON type used on the bridge. Objects keep their insertion order, so payloads go out with
// their keys in the order they were written.
#pragma once

#include <nlohmann/json.hpp>

namespace qf {
using Json = nlohmann::ordered_json;
}  // namespace qf
