/*
 * Runs the service's request pipeline. Validators turn a JSON body and its fields into Result
 * values, whose status and message handlers pass to error_response. create opens, migrates and
 * seeds the database before App registers the route tables. dispatch matches a route and enforces
 * the body size limit. It then opens a transaction, authenticates the caller and checks roles when
 * asked, and runs the handler. It commits on a status below 400 and rolls back otherwise. Backend
 * requests go through with authentication and collector requests without it.
 */
#include "api/app.h"

#include "api/input.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

// ---- Request body helpers ----------------------------------------------------------------

Result<nlohmann::json> json_object_body(const Request& request) {
  // A missing or whitespace-only body is a 422, kept apart from malformed text, which is a 400.
  if (trim(request.body).empty()) return Error{422, "Request body is required (a JSON object)"};
  // Parsing with exceptions off: bad JSON comes back as a discarded value instead of throwing.
  auto parsed = nlohmann::json::parse(request.body, nullptr, false);
  if (parsed.is_discarded()) return Error{400, "Request body is not valid JSON"};
  if (!parsed.is_object()) return Error{422, "Request body must be a JSON object"};
  return parsed;
}

namespace {

Error type_error(const char* key, const char* type) {
  return Error{422, std::string("Field '") + key + "' must be " + type};
}

}  // namespace

Result<std::optional<std::string>> opt_string(const nlohmann::json& body, const char* key,
                                              size_t max_length) {
  auto it = body.find(key);
  // Absent and null both mean "not given": an empty optional, not an error.
  if (it == body.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return type_error(key, "a string");
  const auto& text = it->get_ref<const std::string&>();
  // The limit applies to the string's size in bytes, so a multi-byte UTF-8 character counts more
  // than once.
  if (text.size() > max_length) {
    return Error{422, std::string("Field '") + key + "' is longer than " +
                          std::to_string(max_length) + " characters"};
  }
  return std::optional<std::string>{text};
}

Result<std::optional<int64_t>> opt_int(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<int64_t>{};
  // Only JSON integers pass: 3 is accepted, 3.0 is parsed as a float and rejected.
  if (!it->is_number_integer()) return type_error(key, "an integer");
  return std::optional<int64_t>{it->get<int64_t>()};
}

Result<std::optional<double>> opt_number(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<double>{};
  // Any number passes, and integers are converted to double.
  if (!it->is_number()) return type_error(key, "a number");
  return std::optional<double>{it->get<double>()};
}

Result<std::optional<bool>> opt_bool(const nlohmann::json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null()) return std::optional<bool>{};
  if (!it->is_boolean()) return type_error(key, "a boolean");
  return std::optional<bool>{it->get<bool>()};
}

Result<std::string> req_string(const nlohmann::json& body, const char* key, bool non_blank,
                               size_t max_length) {
  auto value = opt_string(body, key, max_length);
  if (!value) return value.error();
  // A present null counts as missing here, just as an absent key does.
  if (!*value) return Error{422, std::string("Field '") + key + "' is required"};
  // Blankness is judged on the trimmed text, but the untrimmed value is returned.
  if (non_blank && trim(**value).empty()) {
    return Error{422, std::string("Field '") + key + "' must not be blank"};
  }
  return **value;
}

Result<int64_t> req_int(const nlohmann::json& body, const char* key) {
  auto value = opt_int(body, key);
  if (!value) return value.error();
  if (!*value) return Error{422, std::string("Field '") + key + "' is required"};
  return **value;
}

// Reads a column holding JSON text. A non-string value (such as SQL NULL) or unparsable text gives
// `fallback`.
nlohmann::json parse_stored(const nlohmann::json& column, nlohmann::json fallback) {
  if (!column.is_string()) return fallback;
  auto parsed = nlohmann::json::parse(column.get<std::string>(), nullptr, false);
  return parsed.is_discarded() ? fallback : parsed;
}

// ---- App -----------------------------------------------------------------------------------

namespace {

bool known_role(const std::string& role) {
  return role == "radiologist" || role == "french" || role == "admin" || role == "qc_reviewer";
}

}  // namespace

App::App(std::unique_ptr<Db> db, AppSettings settings)
    : db_(std::move(db)), context_(*db_, std::move(settings)) {
  backend_.add(
      "GET", "/health",
      [](Request&, AppContext&) {
        return Response::ok({{"status", "ok"}, {"service", "quorix-devstack"}});
      },
      {}, false);
  add_auth_routes(backend_);
  add_report_routes(backend_);
  add_library_routes(backend_);
  add_insight_routes(backend_);
  add_qc_routes(backend_);
  add_stream_routes(backend_);
  add_collector_routes(collector_);
}

// Each step must succeed before the next. The first failure is returned and no App is built.
Result<std::unique_ptr<App>> App::create(const std::string& database_path, AppSettings settings) {
  auto db = Db::open(database_path);
  if (!db) return db.error();
  if (auto migrated = migrate(**db); !migrated) return migrated.error();
  if (auto seeded = seed(**db); !seeded) return seeded.error();
  return std::unique_ptr<App>(new App(std::move(*db), std::move(settings)));
}

Result<Caller> App::authenticate(const Request& request) {
  auto it = request.headers.find("authorization");
  // A missing header passes nullptr, so bearer_token's own error becomes the response.
  auto token = bearer_token(it == request.headers.end() ? nullptr : it->second.c_str());
  if (!token) return token.error();
  auto identity = verify_id_token(*token, context_.settings().token, now_seconds());
  if (!identity) return identity.error();

  Db& db = context_.db();
  const std::string now = iso_utc_ms(now_ms());
  // The first authenticated request creates the user's row; later ones leave it untouched,
  // including last_login.
  auto inserted = db.exec(
      "INSERT OR IGNORE INTO users(firebase_uid, name, email, created_at) VALUES (?, ?, ?, ?)",
      {identity->uid, identity->name, identity->email, now});
  if (!inserted) return inserted.error();
  // A "role" custom claim on the identity account is how an administrator assigns roles;
  // the stored role follows it. Accounts without the claim keep their stored role.
  if (identity->role_claim && known_role(*identity->role_claim)) {
    auto updated = db.exec("UPDATE users SET role = ? WHERE firebase_uid = ? AND role <> ?",
                           {*identity->role_claim, identity->uid, *identity->role_claim});
    if (!updated) return updated.error();
  }
  // The returned email and role come from the stored row, not from the token.
  auto row = db.one("SELECT role, email FROM users WHERE firebase_uid = ?", {identity->uid});
  if (!row) return row.error();
  return Caller{identity->uid, (*row)["email"].get<std::string>(),
                (*row)["role"].get<std::string>()};
}

Response App::dispatch(Router& router, Request& request, bool authenticate_calls) {
  // HEAD is routed as GET, so each GET route also answers HEAD.
  if (request.method == "HEAD") request.method = "GET";
  Match match = router.match(request);
  if (!match.route) {
    // The path exists under other methods: a 405 lists them, for example "allowed: GET, PUT".
    if (match.path_known) {
      std::string allowed;
      for (const auto& m : router.methods_for(request.path))
        allowed += (allowed.empty() ? "" : ", ") + m;
      return Response::error(
          405, "Method " + request.method + " is not allowed here (allowed: " + allowed + ")");
    }
    return Response::error(404, "Not found: " + request.path);
  }
  const Route& route = *match.route;
  // Multipart uploads get the larger limit, 8 MiB by default against 1 MiB for JSON.
  size_t limit =
      request.files ? context_.settings().max_upload_body : context_.settings().max_json_body;
  // Checked before any transaction or authentication.
  if (request.body.size() > limit) {
    return Response::error(413, "Request body is larger than " + std::to_string(limit) + " bytes");
  }

  Db& db = context_.db();
  // One transaction per request. Every return after this point rolls back or commits first.
  if (auto began = db.begin(); !began) return error_response(began.error());
  Response response;
  if (authenticate_calls && route.needs_auth) {
    auto caller = authenticate(request);
    if (!caller) {
      db.rollback();
      return error_response(caller.error());
    }
    request.caller = *caller;
    // An empty role set admits any authenticated caller. Otherwise the roles are joined for the
    // message, for example "admin or qc_reviewer".
    if (!route.roles.empty() && !route.roles.count(caller->role)) {
      db.rollback();
      std::string roles;
      for (const auto& r : route.roles) roles += (roles.empty() ? "" : " or ") + r;
      return Response::error(403, "This endpoint needs the role " + roles);
    }
  }
  response = route.handler(request, context_);
  // Any status of 400 or more discards the handler's writes, even those made before it failed. A
  // failed commit turns a success into an error response.
  if (response.status >= 400) {
    db.rollback();
  } else if (auto committed = db.commit(); !committed) {
    db.rollback();
    return error_response(committed.error());
  }
  return response;
}

Response App::handle_backend(Request& request) {
  return dispatch(backend_, request, true);
}

Response App::handle_collector(Request& request) {
  // Collector routes are never authenticated, whatever their needs_auth says.
  return dispatch(collector_, request, false);
}

}  // namespace qf
