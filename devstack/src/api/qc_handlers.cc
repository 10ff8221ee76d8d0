// QC reviews: parse preview, save, history and statistics.
#include <glib.h>

#include "api/common.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

const std::set<std::string> kQcRoles = {"qc_reviewer", "admin"};

// Splits the submitted source report into sections and returns each one's name and body. Nothing
// is written to the database. Sections with an empty name are dropped from the reply.
Response parse_report(Request& request, AppContext&) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  // The source report is required, with a length limit of 200'000 passed to req_string.
  auto source = req_string(*body, "source_report", true, 200'000);
  if (!source) return error_response(source.error());
  nlohmann::json sections = nlohmann::json::array();
  for (const Section& s : split_sections(*source)) {
    if (s.name.empty()) continue;
    sections.push_back({{"name", s.name}, {"body", s.body}});
  }
  return Response::ok({{"sections", sections}});
}

// Returns the field's value when its JSON type matches `type`. A missing or null field gives a 422
// when required and a JSON null otherwise. The error text is built from the key and type_name,
// e.g. "Field 'critic_passed' must be a boolean".
Result<nlohmann::json> typed(const nlohmann::json& body, const char* key,
                             nlohmann::json::value_t type, bool required, const char* type_name) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) {
    if (required) return Error{422, std::string("Field '") + key + "' is required"};
    return nlohmann::json(nullptr);
  }
  // nlohmann parses non-negative integers as number_unsigned. A request for number_integer
  // therefore also accepts unsigned values; otherwise a body value such as 5 would fail the check.
  bool ok = it->type() == type ||
            (type == nlohmann::json::value_t::number_integer && it->is_number_unsigned());
  if (!ok) return Error{422, std::string("Field '") + key + "' must be " + type_name};
  return *it;
}

Response save_review(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  using T = nlohmann::json::value_t;
  // One entry per accepted body field: its key, the JSON type it must have, whether it must be
  // present and non-null, and the phrase used in the type error.
  struct Field {
    const char* key;
    T type;
    bool required;
    const char* name;
  };
  // Fields are checked in this order, and the first one that fails decides the 422 returned.
  static const Field kFields[] = {
      {"request_id", T::string, false, "a string"},
      {"patient_info", T::object, true, "an object"},
      {"source_report", T::string, true, "a string"},
      {"original_source_report", T::string, true, "a string"},
      {"edit_dictation", T::string, false, "a string"},
      {"edited_report", T::string, true, "a string"},
      {"edited_sections", T::array, true, "a list"},
      {"rejected_sections", T::array, false, "a list"},
      {"iterations", T::array, false, "a list"},
      {"diagnosis_tags", T::array, false, "a list"},
      {"change_type", T::string, false, "a string"},
      {"execution_path", T::string, false, "a string"},
      {"critic_passed", T::boolean, true, "a boolean"},
      {"critic_issues", T::array, false, "a list"},
      {"escalated_to_full", T::boolean, false, "a boolean"},
  };
  // After the loop every listed key is in v. Absent optional fields hold JSON null, so later code
  // tests is_null() rather than presence.
  std::map<std::string, nlohmann::json> v;
  for (const Field& f : kFields) {
    auto value = typed(*body, f.key, f.type, f.required, f.name);
    if (!value) return error_response(value.error());
    v[f.key] = *value;
  }
  // edited_sections is required to be an array, so this loop always runs over a list. Every
  // element must be an object whose "name" is a string.
  for (const auto& section : v["edited_sections"]) {
    if (!section.is_object() || !section.contains("name") || !section["name"].is_string()) {
      return Response::error(422, "Each of 'edited_sections' must be an object with a 'name'");
    }
  }
  // patient_info is a required object. Its age may be missing or null, but otherwise must be a
  // number from 0 to 150 inclusive: 150.5 or the string "40" is rejected.
  const auto& patient = v["patient_info"];
  if (patient.contains("age") && !patient["age"].is_null() &&
      (!patient["age"].is_number() || patient["age"].get<double>() < 0 ||
       patient["age"].get<double>() > 150)) {
    return Response::error(422, "Field 'patient_info.age' must be a number from 0 to 150");
  }
  // Text columns get "" instead of NULL when the optional field was absent.
  auto text_or_empty = [&](const char* key) {
    return v[key].is_null() ? nlohmann::json("") : v[key];
  };
  // List fields are stored as JSON text. An absent list is stored as "[]".
  auto list_or_empty = [&](const char* key) {
    return v[key].is_null() ? std::string("[]") : v[key].dump();
  };
  // The random UUID string becomes the review id. g_autofree releases the glib string at scope
  // end, after it has been copied into `id`.
  g_autofree char* uuid = g_uuid_string_random();
  std::string id = uuid;
  // One timestamp is shared by the review row and its audit event.
  const std::string now = iso_utc_ms(now_ms());
  Db& db = ctx.db();
  // The 18 bound values follow the column list in order. Absent request_id, change_type and
  // execution_path are stored as NULL. diagnosis_tags also stays NULL rather than "[]".
  // escalated_to_full defaults to false.
  auto ok = db.exec(
      "INSERT INTO qc_reviews(id, user_id, request_id, patient_info, source_report, "
      "original_source_report, "
      "edit_dictation, edited_report, edited_sections, rejected_sections, iterations, "
      "diagnosis_tags, "
      "change_type, execution_path, critic_passed, critic_issues, escalated_to_full, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      {id, request.caller.uid, v["request_id"], patient.dump(), v["source_report"],
       v["original_source_report"], text_or_empty("edit_dictation"), v["edited_report"],
       v["edited_sections"].dump(), list_or_empty("rejected_sections"), list_or_empty("iterations"),
       v["diagnosis_tags"].is_null() ? nlohmann::json(nullptr)
                                     : nlohmann::json(v["diagnosis_tags"].dump()),
       v["change_type"], v["execution_path"], v["critic_passed"], list_or_empty("critic_issues"),
       v["escalated_to_full"].is_null() ? nlohmann::json(false) : v["escalated_to_full"], now});
  if (!ok) return error_response(ok.error());
  // The audit payload keeps only counts: the number of iterations (0 when absent) and the byte
  // length of edited_report. For example, an edited_report of "abc" gives 3.
  nlohmann::json payload = {{"iterations", v["iterations"].is_null() ? 0 : v["iterations"].size()},
                            {"edited_chars", v["edited_report"].get<std::string>().size()}};
  // This runs only after the review insert succeeded and links the 'saved' event to the new review
  // id.
  ok = db.exec(
      "INSERT INTO qc_audit_events(review_id, action, payload, created_at) VALUES (?, 'saved', ?, "
      "?)",
      {id, payload.dump(), now});
  if (!ok) return error_response(ok.error());
  return Response::created({{"id", id}});
}

// Lists the caller's own reviews one page at a time, with a default page size of 20.
Response history(Request& request, AppContext& ctx) {
  auto page = parse_page_request(request.query, 20);
  if (!page) return error_response(page.error());
  Db& db = ctx.db();
  // The total counts all of the caller's reviews, not only the current page.
  auto total =
      db.one("SELECT COUNT(*) AS n FROM qc_reviews WHERE user_id = ?", {request.caller.uid});
  if (!total) return error_response(total.error());
  // Rows are newest first. The id tie-break keeps the order fixed between pages when created_at
  // values are equal.
  auto rows = db.query(
      "SELECT id, created_at, patient_info, change_type, execution_path, critic_passed, "
      "rejected_sections "
      "FROM qc_reviews WHERE user_id = ? ORDER BY created_at DESC, id LIMIT ? OFFSET ?",
      {request.caller.uid, page->page_size, page->offset()});
  if (!rows) return error_response(rows.error());
  nlohmann::json items = nlohmann::json::array();
  for (const auto& r : *rows) {
    // patient_info is stored as JSON text. If it can't be parsed it falls back to an empty object.
    // Only four keys are returned, and any missing key becomes null.
    nlohmann::json info = parse_stored(r["patient_info"], nlohmann::json::object());
    items.push_back(
        {{"id", r["id"]},
         {"created_at", r["created_at"]},
         {"patient_info",
          {{"age", info.value("age", nlohmann::json(nullptr))},
           {"gender", info.value("gender", nlohmann::json(nullptr))},
           {"modality", info.value("modality", nlohmann::json(nullptr))},
           {"study_name", info.value("study_name", nlohmann::json(nullptr))}}},
         {"change_type", r["change_type"]},
         {"execution_path", r["execution_path"]},
         {"critic_passed", flag(r["critic_passed"])},
         {"rejected_count", parse_stored(r["rejected_sections"], nlohmann::json::array()).size()}});
  }
  return Response::ok({{"items", items},
                       {"total", (*total)["n"]},
                       {"page", page->page},
                       {"page_size", page->page_size}});
}

// Returns the caller's review totals and the change-type counts. Each figure comes from the
// caller's rows only.
Response stats(Request& request, AppContext& ctx) {
  Db& db = ctx.db();
  // "This week" is the last seven days, as on the dashboard.
  std::string week_start = iso_utc_ms(now_ms() - 7LL * 86'400'000);
  // `created_at >= ?` yields 1 or 0 per row, so its SUM counts this week's reviews. COALESCE turns
  // the NULL that SUM returns on zero rows into 0. The comparison is textual: created_at is
  // written by iso_utc_ms in save_review, in the same format as the bound start.
  auto totals = db.one(
      "SELECT COUNT(*) AS total, COALESCE(SUM(created_at >= ?), 0) AS this_week, "
      "COALESCE(SUM(critic_passed), 0) AS passed FROM qc_reviews WHERE user_id = ?",
      {week_start, request.caller.uid});
  if (!totals) return error_response(totals.error());
  // The change-type mix is what the dashboard shows as "last 30 days".
  std::string month_start = iso_utc_ms(now_ms() - 30LL * 86'400'000);
  // Reviews without a change_type are left out. With two rows of type A and one of type B,
  // by_change_type becomes {"A": 2, "B": 1}.
  auto types = db.query(
      "SELECT change_type, COUNT(*) AS n FROM qc_reviews WHERE user_id = ? AND change_type IS NOT "
      "NULL AND created_at >= ? GROUP BY change_type",
      {request.caller.uid, month_start});
  if (!types) return error_response(types.error());
  nlohmann::json by_type = nlohmann::json::object();
  // The WHERE clause excludes NULL change types, so get<std::string> has a string to read.
  for (const auto& t : *types) by_type[t["change_type"].get<std::string>()] = t["n"];
  return Response::ok({{"total", (*totals)["total"]},
                       {"this_week", (*totals)["this_week"]},
                       {"passed", (*totals)["passed"]},
                       {"by_change_type", by_type}});
}

}  // namespace

// Registers the four QC endpoints, each limited to the role names in kQcRoles.
void add_qc_routes(Router& router) {
  router.add("POST", "/api/v5/qc-review/parse-report", parse_report, kQcRoles);
  router.add("POST", "/api/v5/qc-review/save", save_review, kQcRoles);
  router.add("GET", "/api/v5/qc-review/history", history, kQcRoles);
  router.add("GET", "/api/v5/qc-review/stats", stats, kQcRoles);
}

}  // namespace qf
