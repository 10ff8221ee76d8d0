// Record builders and look-ups shared by the handler files.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "api/app.h"
#include "core/result.h"

namespace qf {

nlohmann::json version_json(const nlohmann::json& row);
// The report with its latest version (null when it has none).
Result<nlohmann::json> report_json(Db& db, const nlohmann::json& report_row);
// The caller's report row; someone else's or a missing id is 404.
Result<nlohmann::json> own_report(Db& db, const std::string& uid, int64_t id);
// The latest version row of a report, or null.
Result<nlohmann::json> latest_version(Db& db, int64_t report_id);
// The report text of a version row: restructure_report, else findings.
std::string version_text(const nlohmann::json& version_row);
// Stores a new version after the latest one (template and tags carried over when not given).
Result<nlohmann::json> add_version(Db& db, int64_t report_id, const std::string& text,
                                   const nlohmann::json& label, const nlohmann::json& template_id);
// A study record by id, or null.
Result<nlohmann::json> study_json(Db& db, int64_t id);

}  // namespace qf
