// What the streamed report pipelines share: event records, pacing and test settings, storage
// steps in their own transactions, and the user's studies, templates, macros and preferences.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/app.h"
#include "api/http.h"
#include "pipeline/dictation.h"
#include "pipeline/report_writer.h"

namespace qf {

nlohmann::json event(const std::string& type, nlohmann::json data = nlohmann::json::object());
nlohmann::json node_event(const std::string& node, nlohmann::json data);

// A stream paced by the service setting; with test hooks on, the request's X-QF-Event-Delay-Ms
// and X-QF-Fail-After headers override the delay and make it fail midway.
std::shared_ptr<EventStream> new_stream(const Request& request, AppContext& ctx);
Response stream_response(std::shared_ptr<EventStream> stream);

// Wraps storage work so that it runs in one transaction of its own when its event is due: a
// stream cut short before then stores nothing of it.
std::function<std::optional<std::string>()> stored(AppContext& ctx,
                                                   std::function<Result<bool>(Db&)> work);

Result<std::vector<StudyChoice>> load_studies(Db& db);
// The caller's own active templates and the system templates of a study.
Result<std::vector<TemplateInfo>> templates_for_study(Db& db, const std::string& uid,
                                                      int64_t study_id);
// A template the caller may use, with the study it belongs to; null result when not found.
Result<std::optional<std::pair<TemplateInfo, StudyChoice>>> usable_template(Db& db,
                                                                            const std::string& uid,
                                                                            int64_t id);
Result<std::vector<Macro>> active_macros(Db& db, const std::string& uid);
Result<WritingPrefs> writing_prefs(Db& db, const std::string& uid);

// The template record the events carry.
nlohmann::json template_json(const TemplateInfo* tmpl, const StudyChoice& study,
                             std::optional<double> confidence = std::nullopt);

}  // namespace qf
