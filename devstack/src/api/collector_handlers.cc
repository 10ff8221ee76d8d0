// The usage-event collector: batches and single events in, read-back for tests and diagnostics.
#include "api/app.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/time_util.h"

namespace qf {

namespace {

// Accepts usage events in batches of up to kMaxBatch or one at a time, plus edit events. It checks
// the shape of each event and writes it as a row stamped with the receive time and channel. Tests
// can read the newest rows back. check_event is the shared gate: every event passes through it
// before store_event writes anything, so a request either fails with a 422 naming the bad field or
// reaches the insert step. Both read-back endpoints share read_limit and return rows newest first
// by id.
constexpr size_t kMaxBatch = 500;

// Returns the event itself when it passes, and `where` prefixes every error, e.g. "events[3]:
// 'phase' must be a string". With `single` set, study_type and timestamp are not checked at all,
// so a single event may omit them. report_id, payload and pipeline_version are required in both
// cases.
Result<nlohmann::json> check_event(const nlohmann::json& e, bool single, const std::string& where) {
  if (!e.is_object()) return Error{422, where + " must be an object"};
  auto fail = [&](const std::string& what) { return Error{422, where + ": " + what}; };
  for (const char* key : {"user_id", "session_id", "event_type", "phase"}) {
    if (!e.contains(key) || !e[key].is_string())
      return fail(std::string("'") + key + "' must be a string");
  }
  // Only event_type must be non-empty; the other three string fields may be empty text.
  if (e["event_type"].get<std::string>().empty()) return fail("'event_type' must not be empty");
  // report_id must be present even when it has no value: an explicit null passes, but an absent
  // key fails.
  if (!e.contains("report_id") ||
      !(e["report_id"].is_null() || e["report_id"].is_number_integer())) {
    return fail("'report_id' must be an integer or null");
  }
  if (!e.contains("payload") || !e["payload"].is_object())
    return fail("'payload' must be an object");
  if (!single) {
    if (!e.contains("study_type") || !(e["study_type"].is_null() || e["study_type"].is_string())) {
      return fail("'study_type' must be a string or null");
    }
    // The timestamp must be a string and must also parse as an ISO UTC time; parse_iso_utc_ms
    // giving no value counts as a failure.
    if (!e.contains("timestamp") || !e["timestamp"].is_string() ||
        !parse_iso_utc_ms(e["timestamp"].get<std::string>())) {
      return fail("'timestamp' must be an ISO 8601 time");
    }
  }
  if (!e.contains("pipeline_version") || !e["pipeline_version"].is_string()) {
    return fail("'pipeline_version' must be a string");
  }
  return e;
}

// The payload object is stored as serialized JSON text. e.value gives null for study_type and
// timestamp when the key is absent, which is how single events without them are stored.
// received_at is the server clock, separate from the client timestamp.
Result<bool> store_event(Db& db, const nlohmann::json& e, const char* channel) {
  auto ok = db.exec(
      "INSERT INTO usage_events(received_at, channel, user_id, report_id, session_id, study_type, "
      "event_type, phase, payload, timestamp, pipeline_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
      "?, ?)",
      {iso_utc_ms(now_ms()), channel, e["user_id"], e["report_id"], e["session_id"],
       e.value("study_type", nlohmann::json(nullptr)), e["event_type"], e["phase"],
       e["payload"].dump(), e.value("timestamp", nlohmann::json(nullptr)), e["pipeline_version"]});
  if (!ok) return ok.error();
  return true;
}

// Every event is checked before any is stored, so one bad event at index i rejects the whole
// request with that index in the message, and nothing has been written by then.
Response batch(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  if (!body->contains("events") || !(*body)["events"].is_array()) {
    return Response::error(422, "Field 'events' must be a list");
  }
  const auto& events = (*body)["events"];
  // More than kMaxBatch events is a 413, decided before any per-event check.
  if (events.size() > kMaxBatch) return Response::error(413, "At most 500 events per batch");
  for (size_t i = 0; i < events.size(); ++i) {
    auto ok = check_event(events[i], false, "events[" + std::to_string(i) + "]");
    if (!ok) return error_response(ok.error());
  }
  for (const auto& e : events) {
    if (auto ok = store_event(ctx.db(), e, "batch"); !ok) return error_response(ok.error());
  }
  return Response::ok({{"accepted", events.size()}});
}

Response single(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto ok = check_event(*body, true, "event");
  if (!ok) return error_response(ok.error());
  if (auto stored = store_event(ctx.db(), *body, "single"); !stored)
    return error_response(stored.error());
  return Response::ok({{"accepted", 1}});
}

Response edit(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  const auto& e = *body;
  for (const char* key :
       {"user_id", "session_id", "previous_text", "current_text", "edit_source"}) {
    if (!e.contains(key) || !e[key].is_string()) {
      return Response::error(422, std::string("Field '") + key + "' must be a string");
    }
  }
  if (!e.contains("report_id") ||
      !(e["report_id"].is_null() || e["report_id"].is_number_integer())) {
    return Response::error(422, "Field 'report_id' must be an integer or null");
  }
  if (e.contains("study_type") && !(e["study_type"].is_null() || e["study_type"].is_string())) {
    return Response::error(422, "Field 'study_type' must be a string or null");
  }
  auto ok = ctx.db().exec(
      "INSERT INTO edit_events(received_at, report_id, user_id, session_id, study_type, "
      "previous_text, "
      "current_text, edit_source) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      {iso_utc_ms(now_ms()), e["report_id"], e["user_id"], e["session_id"],
       e.value("study_type", nlohmann::json(nullptr)), e["previous_text"], e["current_text"],
       e["edit_source"]});
  if (!ok) return error_response(ok.error());
  return Response::ok({{"accepted", 1}});
}

// An absent limit defaults to 100. Text that parse_int cannot read, or a value outside 1–1000, is
// a 422.
Result<int64_t> read_limit(const Request& request) {
  auto it = request.query.find("limit");
  if (it == request.query.end()) return 100;
  auto v = parse_int(it->second);
  if (!v || *v < 1 || *v > 1000)
    return Error{422, "query parameter 'limit' must be from 1 to 1000"};
  return *v;
}

// Read-back, newest first, optionally for one event type or session.
Response list_events(Request& request, AppContext& ctx) {
  auto limit = read_limit(request);
  if (!limit) return error_response(limit.error());
  // The always-true start lets each filter below be appended as " AND col = ?" without tracking
  // whether it is the first.
  std::string where = "WHERE 1 = 1";
  Params params;
  // Column names come only from this fixed list, and the values are bound as parameters in the
  // same order as their placeholders.
  for (const char* key : {"event_type", "session_id", "user_id"}) {
    if (auto it = request.query.find(key); it != request.query.end()) {
      where += std::string(" AND ") + key + " = ?";
      params.push_back(it->second);
    }
  }
  // The limit is pushed last because LIMIT ? is the final placeholder in the statement.
  params.push_back(*limit);
  auto rows =
      ctx.db().query("SELECT * FROM usage_events " + where + " ORDER BY id DESC LIMIT ?", params);
  if (!rows) return error_response(rows.error());
  // payload is turned from stored text back into JSON, with an empty object when it is null or
  // unreadable.
  for (auto& r : *rows) r["payload"] = parse_stored(r["payload"], nlohmann::json::object());
  return Response::ok({{"events", *rows}});
}

Response list_edits(Request& request, AppContext& ctx) {
  auto limit = read_limit(request);
  if (!limit) return error_response(limit.error());
  // Unlike list_events, edits take no filters; only the limit applies.
  auto rows = ctx.db().query("SELECT * FROM edit_events ORDER BY id DESC LIMIT ?", {*limit});
  if (!rows) return error_response(rows.error());
  return Response::ok({{"edits", *rows}});
}

}  // namespace

// The event posts and the read-back share the /api/v1/events prefix, and the health route answers
// a fixed body without touching the database.
void add_collector_routes(Router& router) {
  router.add(
      "GET", "/health",
      [](Request&, AppContext&) {
        return Response::ok({{"status", "ok"}, {"service", "quorix-collector"}});
      },
      {}, false);
  router.add("POST", "/api/v1/events/batch", batch, {}, false);
  router.add("POST", "/api/v1/events", single, {}, false);
  router.add("POST", "/api/v1/events/edit", edit, {}, false);
  router.add("GET", "/api/v1/events", list_events, {}, false);
  router.add("GET", "/api/v1/events/edits", list_edits, {}, false);
}

}  // namespace qf
