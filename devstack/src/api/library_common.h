// Helpers shared by the library's handler files (templates, submissions, macros, physicians)
// and the route tables of each library resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/router.h"
#include "core/result.h"
#include "store/db.h"

namespace qf {

// An optional value as JSON, null when absent.
nlohmann::json opt_json(const std::optional<std::string>& v);
nlohmann::json opt_json(const std::optional<int64_t>& v);

// A 422 when the study does not exist.
Result<bool> check_study(Db& db, int64_t id);
// A 422 when the caller has no referring physician with this id; no id passes.
Result<bool> check_physician(Db& db, const std::string& uid, const std::optional<int64_t>& id);

// A LIKE pattern matching `text` anywhere, its wildcards escaped with a backslash (the query
// says ESCAPE '\').
std::string like_contains(const std::string& text);

void add_template_routes(Router& router);
void add_submission_routes(Router& router);
void add_macro_routes(Router& router);
void add_physician_routes(Router& router);

}  // namespace qf
