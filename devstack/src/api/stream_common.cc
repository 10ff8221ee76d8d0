/*
 * Builds what the streamed report pipelines share: JSON event records, an EventStream paced by the
 * service settings or, with test hooks, by request headers, a wrapper that runs storage work in
 * its own transaction when called, and readers for a user's studies, templates, macros and writing
 * preferences. Template rows become TemplateInfo, and several stored structure shapes are accepted
 * for their section names. A failed query comes back as the Result's error. An unknown user or
 * template is no error: it gives default preferences or an empty optional.
 */
#include "api/stream_common.h"

#include "api/common.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/text.h"

namespace qf {

nlohmann::json event(const std::string& type, nlohmann::json data) {
  // Shape: {"event": type, "data": data}.
  return {{"event", type}, {"data", std::move(data)}};
}

nlohmann::json node_event(const std::string& node, nlohmann::json data) {
  // The node name sits at the top level beside "data", and the event type is fixed.
  return {{"event", "node_complete"}, {"node", node}, {"data", std::move(data)}};
}

std::shared_ptr<EventStream> new_stream(const Request& request, AppContext& ctx) {
  auto stream = std::make_shared<EventStream>();
  stream->delay_ms = ctx.settings().event_delay_ms;
  if (ctx.settings().test_hooks) {
    // Unparsable or negative headers are ignored and the settings value stays; large delays are
    // clamped, so "90000" gives 60000.
    if (auto delay = parse_int(request.header("x-qf-event-delay-ms")); delay && *delay >= 0)
      stream->delay_ms = static_cast<int>(std::min<int64_t>(*delay, 60'000));
    if (auto fail = parse_int(request.header("x-qf-fail-after")); fail && *fail >= 0)
      stream->fail_after = static_cast<int>(*fail);
  }
  return stream;
}

Response stream_response(std::shared_ptr<EventStream> stream) {
  Response response;
  response.stream = std::move(stream);
  return response;
}

std::function<std::optional<std::string>()> stored(AppContext& ctx,
                                                   std::function<Result<bool>(Db&)> work) {
  // ctx is captured by reference, so the returned function must not outlive it. It yields nullopt
  // on success, else the failing step's error detail.
  return [&ctx, work = std::move(work)]() -> std::optional<std::string> {
    Db& db = ctx.db();
    // If begin fails, work never runs and nothing is rolled back.
    if (auto began = db.begin(); !began) return began.error().detail;
    auto done = work(db);
    if (!done) {
      db.rollback();
      return done.error().detail;
    }
    if (auto committed = db.commit(); !committed) {
      // A rollback is attempted after a failed commit too.
      db.rollback();
      return committed.error().detail;
    }
    return std::nullopt;
  };
}

Result<std::vector<StudyChoice>> load_studies(Db& db) {
  auto rows = db.query("SELECT id, study_name, modality FROM studies ORDER BY id");
  if (!rows) return rows.error();
  std::vector<StudyChoice> out;
  // A null column in any row would make nlohmann's get throw.
  for (const auto& r : *rows)
    out.push_back({r["id"].get<int64_t>(), r["study_name"].get<std::string>(),
                   r["modality"].get<std::string>()});
  return out;
}

namespace {

// The editor's document form: {"type": "section", "children": [{"type": "sectionTitle",
// "children": [{"text": ...}]}, ...]}; the header section carries no sectionTitle.
std::string editor_section_title(const nlohmann::json& item) {
  // An empty string means "no title": the item is not a section, or it has no sectionTitle child.
  if (!item.is_object() || item.value("type", "") != "section") return {};
  const auto children = item.value("children", nlohmann::json::array());
  for (const auto& child : children) {
    if (!child.is_object() || child.value("type", "") != "sectionTitle") continue;
    std::string title;
    // Text leaves are joined and non-string ones skipped: [{"text": "Find"}, {"text": "ings"}]
    // gives "Findings". Only the first sectionTitle counts.
    for (const auto& leaf : child.value("children", nlohmann::json::array()))
      if (leaf.is_object() && leaf.value("text", nlohmann::json()).is_string())
        title += leaf["text"].get<std::string>();
    return title;
  }
  return {};
}

TemplateInfo template_info(const nlohmann::json& row, const std::string& uid) {
  TemplateInfo t;
  t.id = row["id"].get<int64_t>();
  t.name = row["name"].get<std::string>();
  t.protocol = row["protocol"].is_string() ? row["protocol"].get<std::string>() : "";
  // Compares the stored JSON value with the uid string, so a null user_id is never own.
  t.own = row["user_id"] == uid;
  t.is_default = flag(row["is_default"]);
  // Structures are stored as given: {"sections": [...]} or a list of names or of objects.
  nlohmann::json structure = parse_stored(row["structure"]);
  // An object with "sections" gives that list. Any other value is used as the list itself, and a
  // non-array yields no sections.
  const nlohmann::json& list =
      structure.is_object() && structure.contains("sections") ? structure["sections"] : structure;
  if (list.is_array()) {
    // Each item is tried as a plain name, an object with a string "name", then an editor section;
    // other items are dropped and order is kept.
    for (const auto& item : list) {
      if (item.is_string())
        t.sections.push_back(item.get<std::string>());
      else if (item.is_object() && item.value("name", nlohmann::json()).is_string())
        t.sections.push_back(item["name"].get<std::string>());
      else if (auto title = editor_section_title(item); !title.empty())
        t.sections.push_back(title);
    }
  }
  return t;
}

}  // namespace

Result<std::vector<TemplateInfo>> templates_for_study(Db& db, const std::string& uid,
                                                      int64_t study_id) {
  // With is_system_template 0 or 1, the user's own templates come before system ones, each group
  // by id.
  auto rows = db.query(
      "SELECT * FROM templates WHERE study_fk = ? AND is_active = 1 AND (user_id = ? OR "
      "is_system_template = 1) ORDER BY is_system_template, id",
      {study_id, uid});
  if (!rows) return rows.error();
  std::vector<TemplateInfo> out;
  for (const auto& r : *rows) out.push_back(template_info(r, uid));
  return out;
}

Result<std::optional<std::pair<TemplateInfo, StudyChoice>>> usable_template(Db& db,
                                                                            const std::string& uid,
                                                                            int64_t id) {
  // The study comes from the join. The caller may use the template when it is theirs or a system
  // template.
  auto row = db.one(
      "SELECT t.*, s.study_name AS s_name, s.modality AS s_modality FROM templates t JOIN studies "
      "s ON s.id = t.study_fk WHERE t.id = ? AND (t.user_id = ? OR t.is_system_template = 1)",
      {id, uid});
  if (!row) return row.error();
  // No row, as for an unknown id or another user's non-system template, gives an empty optional
  // and not an error.
  if (row->is_null()) return std::optional<std::pair<TemplateInfo, StudyChoice>>{};
  StudyChoice study{(*row)["study_fk"].get<int64_t>(), (*row)["s_name"].get<std::string>(),
                    (*row)["s_modality"].get<std::string>()};
  return std::optional<std::pair<TemplateInfo, StudyChoice>>{
      std::make_pair(template_info(*row, uid), study)};
}

Result<std::vector<Macro>> active_macros(Db& db, const std::string& uid) {
  auto rows = db.query(
      "SELECT id, pathology, standard_description FROM macros WHERE is_active = 1 AND (user_id = "
      "? OR is_system_macro = 1) ORDER BY is_system_macro, id",
      {uid});
  if (!rows) return rows.error();
  std::vector<Macro> out;
  for (const auto& r : *rows)
    out.push_back({r["id"].get<int64_t>(), r["pathology"].get<std::string>(),
                   r["standard_description"].get<std::string>()});
  return out;
}

Result<WritingPrefs> writing_prefs(Db& db, const std::string& uid) {
  auto row = db.one("SELECT preferences FROM users WHERE firebase_uid = ?", {uid});
  if (!row) return row.error();
  WritingPrefs prefs;
  // A user without a row gets the defaults of WritingPrefs.
  if (row->is_null()) return prefs;
  nlohmann::json stored_prefs = parse_stored((*row)["preferences"], nlohmann::json::object());
  if (!stored_prefs.is_object()) return prefs;
  // Used only when it is a string. After trimming and lowercasing, " Detailed " gives "enhanced";
  // a missing or unknown value gives "simple".
  std::string level =
      to_lower(trim(stored_prefs.value("report_detail_level", nlohmann::json("")).is_string()
                        ? stored_prefs.value("report_detail_level", "")
                        : ""));
  prefs.detail_level = level == "enhanced" || level == "detailed" ? "enhanced" : "simple";
  const nlohmann::json onboarding = stored_prefs.value("onboarding", nlohmann::json::object());
  if (onboarding.is_object() && onboarding.contains("report_prefs") &&
      onboarding["report_prefs"].is_object()) {
    const auto& rp = onboarding["report_prefs"];
    // Writes only an exact match from the allowed list, so an unknown value keeps the default.
    auto pick = [&](const char* key, std::initializer_list<const char*> allowed, std::string* out) {
      if (!rp.contains(key) || !rp[key].is_string()) return;
      for (const char* a : allowed)
        if (rp[key] == a) *out = a;
    };
    pick("impression", {"concise", "standard", "descriptive"}, &prefs.impression);
    pick("normals", {"brief", "standard", "exhaustive"}, &prefs.normals);
    // Only the exact string "omit" turns advice off.
    if (rp.contains("advice") && rp["advice"] == "omit") prefs.advice = false;
  }
  return prefs;
}

nlohmann::json template_json(const TemplateInfo* tmpl, const StudyChoice& study,
                             std::optional<double> confidence) {
  // Without a template, id is 0 and name is empty, but the study label is still sent.
  nlohmann::json t = {{"id", tmpl ? nlohmann::json(tmpl->id) : nlohmann::json(0)},
                      {"name", tmpl ? tmpl->name : ""},
                      {"mod_study_name", study_label(study)}};
  if (confidence) t["selector_confidence"] = *confidence;
  return t;
}

}  // namespace qf
