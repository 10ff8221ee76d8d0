// Reports and their versions, whole-report regeneration, validation and dashboard figures.
#include <algorithm>
#include <cmath>
#include <map>
#include <regex>

#include "api/common.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/text.h"
#include "core/time_util.h"
#include "core/validator_rules.h"

namespace qf {

// Maps a report_versions row to its API shape: id becomes version_id, and the stored
// diagnosis_tags text is parsed back into JSON.
nlohmann::json version_json(const nlohmann::json& v) {
  return {{"version_id", v["id"]},
          {"version_number", v["version_number"]},
          {"version_label", v["version_label"]},
          {"template_id", v["template_id"]},
          {"restructure_report", v["restructure_report"]},
          {"findings", v["findings"]},
          {"diagnosis_tags", parse_stored(v["diagnosis_tags"])},
          {"created_at", v["created_at"]},
          {"updated_at", v["updated_at"]}};
}

// Latest means the highest version_number. Callers rely on a null result when the report has no
// versions.
Result<nlohmann::json> latest_version(Db& db, int64_t report_id) {
  return db.one(
      "SELECT * FROM report_versions WHERE report_id = ? ORDER BY version_number DESC LIMIT 1",
      {report_id});
}

// Uses restructure_report when it is a non-empty string, otherwise findings when it is a string,
// otherwise "". A null version also gives "".
std::string version_text(const nlohmann::json& v) {
  if (v.is_null()) return "";
  if (v["restructure_report"].is_string() && !v["restructure_report"].get<std::string>().empty()) {
    return v["restructure_report"].get<std::string>();
  }
  return v["findings"].is_string() ? v["findings"].get<std::string>() : "";
}

// Builds the API form of a report row, including its latest version, which is null when there is
// none. This costs one extra query per report.
Result<nlohmann::json> report_json(Db& db, const nlohmann::json& r) {
  auto latest = latest_version(db, r["id"].get<int64_t>());
  if (!latest) return latest.error();
  nlohmann::json age = r["age"];
  // Ages stored as floats with whole values are returned as integers: 42.0 becomes 42, while 42.5
  // stays a float.
  if (age.is_number_float() && std::floor(age.get<double>()) == age.get<double>()) {
    age = static_cast<int64_t>(age.get<double>());
  }
  return nlohmann::json{
      {"report_id", r["id"]},
      {"title", r["title"]},
      {"transcript", r["transcript"]},
      {"age", age},
      {"gender", r["gender"]},
      {"created_at", r["created_at"]},
      {"updated_at", r["updated_at"]},
      {"latest_version", latest->is_null() ? nlohmann::json(nullptr) : version_json(*latest)}};
}

// Matching on user_id as well means another user's report gives the same 404 as a report that
// doesn't exist.
Result<nlohmann::json> own_report(Db& db, const std::string& uid, int64_t id) {
  auto row = db.one("SELECT * FROM reports WHERE id = ? AND user_id = ?", {id, uid});
  if (!row) return row.error();
  if (row->is_null()) return Error{404, "Report " + std::to_string(id) + " not found"};
  return *row;
}

// Returns the study's id, name and modality.
Result<nlohmann::json> study_json(Db& db, int64_t id) {
  return db.one("SELECT id, study_name, modality FROM studies WHERE id = ?", {id});
}

namespace {

// A template the caller may use: their own or a system template.
Result<bool> template_usable(Db& db, const std::string& uid, int64_t id) {
  // The row is null when the template belongs to someone else and is not a system template, or
  // when it doesn't exist.
  auto row =
      db.one("SELECT id FROM templates WHERE id = ? AND (user_id = ? OR is_system_template = 1)",
             {id, uid});
  if (!row) return row.error();
  return !row->is_null();
}

// An absent or null field gives null, which leaves the column untouched in updates. Otherwise the
// value must be an array of strings and is returned as JSON text, e.g. ["a","b"] becomes the
// string "[\"a\",\"b\"]".
Result<nlohmann::json> read_tags(const nlohmann::json& body) {
  auto it = body.find("diagnosis_tags");
  if (it == body.end() || it->is_null()) return nlohmann::json(nullptr);
  if (!it->is_array()) return Error{422, "Field 'diagnosis_tags' must be a list of strings"};
  for (const auto& tag : *it) {
    if (!tag.is_string()) return Error{422, "Field 'diagnosis_tags' must be a list of strings"};
  }
  return nlohmann::json(it->dump());
}

// Lists the caller's reports one page at a time (default size 20), each with its latest version.
Response list_reports(Request& request, AppContext& ctx) {
  auto page = parse_page_request(request.query, 20);
  if (!page) return error_response(page.error());
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  auto total = db.one("SELECT COUNT(*) AS n FROM reports WHERE user_id = ?", {uid});
  if (!total) return error_response(total.error());
  // The id DESC tie-break keeps pages stable for reports created in the same millisecond.
  auto rows = db.query(
      "SELECT * FROM reports WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ? OFFSET ?",
      {uid, page->page_size, page->offset()});
  if (!rows) return error_response(rows.error());
  nlohmann::json reports = nlohmann::json::array();
  for (const auto& row : *rows) {
    auto report = report_json(db, row);
    if (!report) return error_response(report.error());
    reports.push_back(*report);
  }
  return Response::ok(
      {{"reports", reports}, {"pagination", pagination_json(*page, (*total)["n"].get<int64_t>())}});
}

Response create_report(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto transcript = opt_string(*body, "transcript");
  auto title = opt_string(*body, "title", 300);
  auto gender = opt_string(*body, "gender", 20);
  auto text = opt_string(*body, "restructure_report");
  auto label = opt_string(*body, "version_label", 100);
  auto age = opt_number(*body, "age");
  auto template_id = opt_int(*body, "template_id");
  auto tags = read_tags(*body);
  // Every field is read before this loop. The first error in the listed order is returned.
  for (const Error* e :
       {transcript ? nullptr : &transcript.error(), title ? nullptr : &title.error(),
        gender ? nullptr : &gender.error(), text ? nullptr : &text.error(),
        label ? nullptr : &label.error(), age ? nullptr : &age.error(),
        template_id ? nullptr : &template_id.error(), tags ? nullptr : &tags.error()}) {
    if (e) return error_response(*e);
  }
  // The age is optional, but when given it must be from 0 to 150.
  if (*age && (**age < 0 || **age > 150))
    return Response::error(422, "Field 'age' must be 0 to 150");
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  // A template that is neither the caller's nor a system template is reported as a 422 field
  // error, not a 404.
  if (*template_id) {
    auto usable = template_usable(db, uid, **template_id);
    if (!usable) return error_response(usable.error());
    if (!*usable)
      return Response::error(422, "Template " + std::to_string(**template_id) + " not found");
  }
  // Turns an empty optional into SQL NULL.
  auto to_json = [](const auto& opt) {
    return opt ? nlohmann::json(*opt) : nlohmann::json(nullptr);
  };
  const std::string now = iso_utc_ms(now_ms());
  // title, age and gender may be NULL, but a missing transcript is stored as "".
  auto ok = db.exec(
      "INSERT INTO reports(user_id, title, transcript, age, gender, created_at, updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {uid, to_json(*title), transcript->value_or(""), to_json(*age), to_json(*gender), now, now});
  if (!ok) return error_response(ok.error());
  // Read straight after the reports insert, before the version insert changes the last insert id.
  int64_t id = db.last_insert_id();
  // A new report always starts at version 1. diagnosis_tags is the JSON text or null from
  // read_tags.
  ok = db.exec(
      "INSERT INTO report_versions(report_id, version_number, version_label, template_id, "
      "restructure_report, diagnosis_tags, created_at, updated_at) VALUES (?, 1, ?, ?, ?, ?, ?, ?)",
      {id, to_json(*label), to_json(*template_id), text->value_or(""), *tags, now, now});
  if (!ok) return error_response(ok.error());
  // The report is read back so the reply shows the stored values.
  auto row = own_report(db, uid, id);
  if (!row) return error_response(row.error());
  auto report = report_json(db, *row);
  if (!report) return error_response(report.error());
  return Response::created(*report);
}

Response get_report(Request& request, AppContext& ctx) {
  // ids[0] is the {id} path parameter.
  auto row = own_report(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto report = report_json(ctx.db(), *row);
  if (!report) return error_response(report.error());
  return Response::ok(*report);
}

// Partial update of the caller's report. Only the fields present in the body are changed.
Response update_report(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  Db& db = ctx.db();
  int64_t id = request.ids[0];
  auto row = own_report(db, request.caller.uid, id);
  if (!row) return error_response(row.error());
  auto text = opt_string(*body, "restructure_report");
  auto title = opt_string(*body, "title", 300);
  auto label = opt_string(*body, "version_label", 100);
  auto gender = opt_string(*body, "gender", 20);
  auto age = opt_number(*body, "age");
  auto tags = read_tags(*body);
  for (const Error* e : {text ? nullptr : &text.error(), title ? nullptr : &title.error(),
                         label ? nullptr : &label.error(), gender ? nullptr : &gender.error(),
                         age ? nullptr : &age.error(), tags ? nullptr : &tags.error()}) {
    if (e) return error_response(*e);
  }
  // A restructure_report that is present but yields no string is rejected here, instead of being
  // treated as absent.
  if (body->contains("restructure_report") && !*text) {
    return Response::error(422, "Field 'restructure_report' must be a string");
  }
  const std::string now = iso_utc_ms(now_ms());
  // Presence of the key decides whether the title changes, so a null title clears it. Age and
  // gender, by contrast, go through COALESCE and can't be cleared.
  if (body->contains("title")) {
    if (auto ok = db.exec("UPDATE reports SET title = ? WHERE id = ?",
                          {*title ? nlohmann::json(**title) : nlohmann::json(nullptr), id});
        !ok) {
      return error_response(ok.error());
    }
  }
  // COALESCE keeps the current value when its parameter is NULL, so a body with only age leaves
  // gender unchanged.
  if (*age || *gender) {
    auto ok = db.exec(
        "UPDATE reports SET age = COALESCE(?, age), gender = COALESCE(?, gender) WHERE id = ?",
        {*age ? nlohmann::json(**age) : nlohmann::json(nullptr),
         *gender ? nlohmann::json(**gender) : nlohmann::json(nullptr), id});
    if (!ok) return error_response(ok.error());
  }
  auto latest = latest_version(db, id);
  if (!latest) return error_response(latest.error());
  // A report with no versions gets an empty version 1, so the update below always has a row to
  // change.
  if (latest->is_null()) {
    auto ok = db.exec(
        "INSERT INTO report_versions(report_id, version_number, restructure_report, created_at, "
        "updated_at) VALUES (?, 1, '', ?, ?)",
        {id, now, now});
    if (!ok) return error_response(ok.error());
    latest = latest_version(db, id);
    if (!latest) return error_response(latest.error());
  }
  // Saving overwrites the current version; only the fields given change.
  int64_t version_id = (*latest)["id"].get<int64_t>();
  // No new version number is created. COALESCE keeps each column whose parameter is NULL, and
  // updated_at is set on both the version and the report.
  auto ok = db.exec(
      "UPDATE report_versions SET restructure_report = COALESCE(?, restructure_report), "
      "version_label = COALESCE(?, version_label), diagnosis_tags = COALESCE(?, diagnosis_tags), "
      "updated_at = ? WHERE id = ?",
      {*text ? nlohmann::json(**text) : nlohmann::json(nullptr),
       *label ? nlohmann::json(**label) : nlohmann::json(nullptr), *tags, now, version_id});
  if (!ok) return error_response(ok.error());
  ok = db.exec("UPDATE reports SET updated_at = ? WHERE id = ?", {now, id});
  if (!ok) return error_response(ok.error());
  // Replies with the same shape as GET. get_report reruns the ownership check.
  return get_report(request, ctx);
}

Response delete_report(Request& request, AppContext& ctx) {
  // The ownership check runs first, so another user's report gives a 404 instead of being deleted.
  auto row = own_report(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto ok = ctx.db().exec("DELETE FROM reports WHERE id = ?", {request.ids[0]});
  if (!ok) return error_response(ok.error());
  return Response::no_content();
}

Response list_versions(Request& request, AppContext& ctx) {
  // The default limit is 5. A limit of "0", "101" or "abc" gives a 422, before the report is even
  // looked up.
  int64_t limit = 5;
  if (auto it = request.query.find("limit"); it != request.query.end()) {
    auto value = parse_int(it->second);
    if (!value || *value < 1 || *value > 100) {
      return Response::error(422, "query parameter 'limit' must be an integer from 1 to 100");
    }
    limit = *value;
  }
  Db& db = ctx.db();
  auto row = own_report(db, request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto rows = db.query(
      "SELECT * FROM report_versions WHERE report_id = ? ORDER BY version_number DESC LIMIT ?",
      {request.ids[0], limit});
  if (!rows) return error_response(rows.error());
  // total_versions counts every version of the report, not only the ones returned.
  auto total =
      db.one("SELECT COUNT(*) AS n FROM report_versions WHERE report_id = ?", {request.ids[0]});
  if (!total) return error_response(total.error());
  nlohmann::json versions = nlohmann::json::array();
  for (const auto& v : *rows) versions.push_back(version_json(v));
  return Response::ok({{"versions", versions}, {"total_versions", (*total)["n"]}});
}

}  // namespace

// Appends the next version and touches the report's updated_at. For example, after version 3 with
// template 7, a call with a null template creates version 4 with template 7. Tags are always
// copied from the latest version, and callers that want others overwrite them afterwards.
Result<nlohmann::json> add_version(Db& db, int64_t report_id, const std::string& text,
                                   const nlohmann::json& label, const nlohmann::json& template_id) {
  auto latest = latest_version(db, report_id);
  if (!latest) return latest.error();
  int64_t number = latest->is_null() ? 1 : (*latest)["version_number"].get<int64_t>() + 1;
  nlohmann::json tmpl = template_id;
  if (tmpl.is_null() && !latest->is_null()) tmpl = (*latest)["template_id"];
  nlohmann::json tags = latest->is_null() ? nlohmann::json(nullptr) : (*latest)["diagnosis_tags"];
  const std::string now = iso_utc_ms(now_ms());
  auto ok = db.exec(
      "INSERT INTO report_versions(report_id, version_number, version_label, template_id, "
      "restructure_report, diagnosis_tags, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {report_id, number, label, tmpl, text, tags, now, now});
  if (!ok) return ok.error();
  // Read before the following UPDATE, while it still refers to the version insert.
  int64_t version_id = db.last_insert_id();
  ok = db.exec("UPDATE reports SET updated_at = ? WHERE id = ?", {now, report_id});
  if (!ok) return ok.error();
  auto row = db.one("SELECT * FROM report_versions WHERE id = ?", {version_id});
  if (!row) return row.error();
  return version_json(*row);
}

namespace {

// Adds a version with the given text and optional label to the caller's report. Its template is
// inherited through a null template_id.
Response create_version(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto text = req_string(*body, "restructure_report", false);
  if (!text) return error_response(text.error());
  auto label = opt_string(*body, "version_label", 100);
  if (!label) return error_response(label.error());
  Db& db = ctx.db();
  auto row = own_report(db, request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto version = add_version(db, request.ids[0], *text,
                             *label ? nlohmann::json(**label) : nlohmann::json(nullptr), nullptr);
  if (!version) return error_response(version.error());
  return Response::created(*version);
}

// ---- Validation ----------------------------------------------------------------------------

Response validate_report(Request& request, AppContext& ctx) {
  // Runs the validator agents on the latest version, or returns the stored outputs when
  // prefer_cached is true and a validation exists.
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto report_id = req_int(*body, "report_id");
  if (!report_id) return error_response(report_id.error());
  auto prefer_cached = opt_bool(*body, "prefer_cached");
  if (!prefer_cached) return error_response(prefer_cached.error());
  Db& db = ctx.db();
  auto row = own_report(db, request.caller.uid, *report_id);
  if (!row) return error_response(row.error());
  if (prefer_cached->value_or(false)) {
    auto cached = db.one("SELECT agent_outputs FROM validations WHERE report_id = ?", {*report_id});
    if (!cached) return error_response(cached.error());
    // A stored validation row is returned as it is, marked cached, and the agents are not run.
    if (!cached->is_null()) {
      return Response::ok(
          {{"report_id", *report_id},
           {"cached", true},
           {"agent_outputs", parse_stored((*cached)["agent_outputs"], nlohmann::json::array())}});
    }
  }
  auto latest = latest_version(db, *report_id);
  if (!latest) return error_response(latest.error());
  // The validators run on the latest version's text, which is "" when there are no versions.
  nlohmann::json outputs = run_validator_agents(version_text(*latest));
  // The validations table keeps one row per report, and each run replaces it. version_id is 0 when
  // the report has no versions.
  auto ok = db.exec(
      "INSERT INTO validations(report_id, version_id, agent_outputs, created_at) VALUES (?, ?, ?, "
      "?) "
      "ON CONFLICT(report_id) DO UPDATE SET version_id = excluded.version_id, "
      "agent_outputs = excluded.agent_outputs, created_at = excluded.created_at",
      {*report_id, latest->is_null() ? nlohmann::json(0) : (*latest)["id"], outputs.dump(),
       iso_utc_ms(now_ms())});
  if (!ok) return error_response(ok.error());
  return Response::ok({{"report_id", *report_id}, {"cached", false}, {"agent_outputs", outputs}});
}

// ---- Dashboard -----------------------------------------------------------------------------

Response dashboard_stats(Request& request, AppContext& ctx) {
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  // Runs a count query whose only parameter is the caller's uid and reads its column n.
  auto count = [&](const char* sql) -> Result<int64_t> {
    auto row = db.one(sql, {uid});
    if (!row) return row.error();
    return (*row)["n"].get<int64_t>();
  };
  auto templates = count(
      "SELECT COUNT(*) AS n FROM templates WHERE user_id = ? AND is_system_template = 0 AND "
      "is_active = 1");
  auto macros = count(
      "SELECT COUNT(*) AS n FROM macros WHERE user_id = ? AND is_system_macro = 0 AND is_active = "
      "1");
  auto reports = count("SELECT COUNT(*) AS n FROM reports WHERE user_id = ?");
  // All three counts are queried first. The first failure in this order is then returned.
  for (auto* r : {&templates, &macros, &reports})
    if (!*r) return error_response(r->error());

  // Obvious findings: unresolved items of the obvious-findings agent in the stored validations.
  auto validations = db.query(
      "SELECT v.agent_outputs FROM validations v JOIN reports r ON r.id = v.report_id WHERE "
      "r.user_id = ?",
      {uid});
  if (!validations) return error_response(validations.error());
  int64_t obvious = 0;
  // Only outputs named obvious_agent whose results are an array are counted.
  for (const auto& v : *validations) {
    for (const auto& output : parse_stored(v["agent_outputs"], nlohmann::json::array())) {
      if (output.value("agent_name", "") != "obvious_agent" || !output["results"].is_array())
        continue;
      for (const auto& item : output["results"]) {
        // An item counts unless its trimmed, lower-cased Validity is "valid". " Valid " is not
        // counted, while "invalid" or a missing Validity is.
        if (to_lower(trim(item.value("Validity", ""))) != "valid") ++obvious;
      }
    }
  }

  // Day buckets in UTC: index 6 is today, index 0 six days ago; the previous week is days 7-13.
  int64_t today = utc_day(now_ms());
  // The lower bound is the start of the UTC day 13 days before today, covering both weeks.
  auto created = db.query("SELECT created_at FROM reports WHERE user_id = ? AND created_at >= ?",
                          {uid, iso_utc_ms((today - 13) * 86'400'000)});
  if (!created) return error_response(created.error());
  std::vector<int64_t> daily(7, 0);
  int64_t this_week = 0, prev_week = 0;
  for (const auto& row : *created) {
    // Rows whose created_at can't be parsed are skipped.
    auto when = parse_iso_utc_ms(row["created_at"].get<std::string>());
    if (!when) continue;
    // A report created yesterday has age 1 and lands in daily[5]. Ages 7 to 13 count only toward
    // the previous week.
    int64_t age = today - utc_day(*when);
    if (age >= 0 && age < 7) {
      daily[6 - age]++;
      this_week++;
    } else if (age >= 7 && age < 14) {
      prev_week++;
    }
  }
  nlohmann::json wow = nullptr;
  if (prev_week > 0) {
    // Percentage change rounded to one decimal: with 12 this week and 8 the week before, 1000*4/8
    // = 500, giving 50.0. It stays null when the previous week had none.
    wow = std::round(1000.0 * static_cast<double>(this_week - prev_week) /
                     static_cast<double>(prev_week)) /
          10.0;
  }

  // Modality of a report: the study of the template of its latest version.
  auto mix = db.query(
      "SELECT s.modality AS modality, COUNT(*) AS count FROM reports r "
      "JOIN report_versions v ON v.report_id = r.id AND v.version_number = "
      "(SELECT MAX(version_number) FROM report_versions WHERE report_id = r.id) "
      "JOIN templates t ON t.id = v.template_id JOIN studies s ON s.id = t.study_fk "
      "WHERE r.user_id = ? GROUP BY s.modality ORDER BY count DESC, s.modality",
      {uid});
  // Inner joins leave out reports whose latest version has no template, or whose template has no
  // study.
  if (!mix) return error_response(mix.error());

  // The five newest reports, in the same shape as list_reports entries.
  auto recent_rows = db.query(
      "SELECT * FROM reports WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT 5", {uid});
  if (!recent_rows) return error_response(recent_rows.error());
  nlohmann::json recent = nlohmann::json::array();
  for (const auto& row : *recent_rows) {
    auto report = report_json(db, row);
    if (!report) return error_response(report.error());
    recent.push_back(*report);
  }
  return Response::ok({{"totalTemplates", *templates},
                       {"totalMacros", *macros},
                       {"totalReports", *reports},
                       {"totalObviousFindings", obvious},
                       {"recentReports", recent},
                       {"dailyReportCounts", daily},
                       {"reportsThisWeek", this_week},
                       {"reportsPrevWeek", prev_week},
                       {"weekOverWeekPct", wow},
                       {"modalityMix", *mix}});
}

}  // namespace

// Registers the report, version, validator and dashboard routes without role sets.
void add_report_routes(Router& router) {
  router.add("GET", "/api/v2/reports", list_reports);
  router.add("POST", "/api/v2/reports", create_report);
  router.add("GET", "/api/v2/reports/{id}", get_report);
  router.add("PUT", "/api/v2/reports/{id}", update_report);
  router.add("DELETE", "/api/v2/reports/{id}", delete_report);
  router.add("GET", "/api/v2/reports/{id}/versions", list_versions);
  router.add("POST", "/api/v2/reports/{id}/versions", create_version);
  router.add("POST", "/api/v3/validator/validate-report", validate_report);
  router.add("GET", "/api/v2/dashboard/stats", dashboard_stats);
}

}  // namespace qf
