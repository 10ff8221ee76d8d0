// Sign-in registration and the user's profile.
#include "api/app.h"
#include "api/input.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

// Builds the user object the API returns. A missing row gives 404, and the preferences text falls
// back to an empty object.
Result<nlohmann::json> user_record(Db& db, const std::string& uid) {
  auto row = db.one("SELECT * FROM users WHERE firebase_uid = ?", {uid});
  if (!row) return row.error();
  if (row->is_null()) return Error{404, "User is not registered"};
  nlohmann::json& r = *row;
  return nlohmann::json{{"firebase_uid", r["firebase_uid"]},
                        {"name", r["name"]},
                        {"email", r["email"]},
                        {"specialization", r["specialization"]},
                        {"region", r["region"]},
                        {"role", r["role"]},
                        {"preferences", parse_stored(r["preferences"], nlohmann::json::object())},
                        {"created_at", r["created_at"]},
                        {"last_login", r["last_login"]}};
}

// Reached without dispatch's authentication, so it finds and verifies the token itself.
Response login(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  // An id_token in the body takes precedence over the Authorization header.
  auto token_field = opt_string(*body, "id_token", 8192);
  if (!token_field) return error_response(token_field.error());
  std::string token;
  if (*token_field) {
    token = **token_field;
  } else {
    auto header = bearer_token(request.header("authorization").c_str());
    // With neither one present, the message reports the body field as missing.
    if (!header) return Response::error(422, "Field 'id_token' is required");
    token = *header;
  }
  auto identity = verify_id_token(token, ctx.settings().token, now_seconds());
  if (!identity) return error_response(identity.error());

  Db& db = ctx.db();
  const std::string now = iso_utc_ms(now_ms());
  // The display name defaults to the e-mail's local part until the profile sets one.
  std::string name = identity->name;
  if (name.empty()) name = identity->email.substr(0, identity->email.find('@'));
  // For an existing row, last_login is always updated. The email changes only when the token
  // carries a non-empty one, and the name only while the stored name is empty.
  auto inserted = db.exec(
      "INSERT INTO users(firebase_uid, name, email, created_at, last_login) VALUES (?, ?, ?, ?, ?) "
      "ON CONFLICT(firebase_uid) DO UPDATE SET last_login = excluded.last_login, "
      "email = CASE WHEN excluded.email <> '' THEN excluded.email ELSE users.email END, "
      "name = CASE WHEN users.name = '' THEN excluded.name ELSE users.name END",
      {identity->uid, name, identity->email, now, now});
  if (!inserted) return error_response(inserted.error());
  // Unlike authenticate, this writes a known role every time, even when it is unchanged.
  if (identity->role_claim) {
    const std::string& role = *identity->role_claim;
    if (role == "radiologist" || role == "french" || role == "admin" || role == "qc_reviewer") {
      auto updated =
          db.exec("UPDATE users SET role = ? WHERE firebase_uid = ?", {role, identity->uid});
      if (!updated) return error_response(updated.error());
    }
  }
  auto user = user_record(db, identity->uid);
  if (!user) return error_response(user.error());
  return Response::ok({{"user", *user}, {"message", "Login successful"}});
}

Response me(Request& request, AppContext& ctx) {
  auto user = user_record(ctx.db(), request.caller.uid);
  if (!user) return error_response(user.error());
  return Response::ok(*user);
}

Response update_profile(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  static const std::set<std::string> kAllowed = {"name",       "specialization",
                                                 "region",     "report_detail_level",
                                                 "onboarding", "safe_copy"};
  // Every key is checked before any write, so one unknown key rejects the whole request. "email"
  // gets its own message.
  for (const auto& [key, value] : body->items()) {
    if (key == "email") return Response::error(422, "Field 'email' cannot be changed");
    if (!kAllowed.count(key)) {
      return Response::error(422, "Unknown field '" + key +
                                      "' (allowed: name, specialization, region, "
                                      "report_detail_level, onboarding, safe_copy)");
    }
  }
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  auto current = db.one("SELECT * FROM users WHERE firebase_uid = ?", {uid});
  if (!current) return error_response(current.error());

  if (body->contains("name")) {
    // The onboarding's claim screen sends an empty name when the user gave none.
    auto name = req_string(*body, "name", false, 200);
    if (!name) return error_response(name.error());
    if (auto ok = db.exec("UPDATE users SET name = ? WHERE firebase_uid = ?", {trim(*name), uid});
        !ok) {
      return error_response(ok.error());
    }
  }
  if (body->contains("specialization")) {
    auto value = opt_string(*body, "specialization", 100);
    if (!value) return error_response(value.error());
    // A null clears the column.
    auto ok = db.exec("UPDATE users SET specialization = ? WHERE firebase_uid = ?",
                      {*value ? nlohmann::json(**value) : nlohmann::json(nullptr), uid});
    if (!ok) return error_response(ok.error());
  }
  if (body->contains("region")) {
    auto value = opt_string(*body, "region", 10);
    if (!value) return error_response(value.error());
    // Only US, EU, IN or null are accepted.
    if (*value && **value != "US" && **value != "EU" && **value != "IN") {
      return Response::error(422, "Field 'region' must be one of US, EU, IN");
    }
    auto ok = db.exec("UPDATE users SET region = ? WHERE firebase_uid = ?",
                      {*value ? nlohmann::json(**value) : nlohmann::json(nullptr), uid});
    if (!ok) return error_response(ok.error());
  }
  nlohmann::json preferences = parse_stored((*current)["preferences"], nlohmann::json::object());
  // A stored value that parses but is not an object, such as an array, is replaced.
  if (!preferences.is_object()) preferences = nlohmann::json::object();
  bool preferences_changed = false;
  if (body->contains("report_detail_level")) {
    auto value = opt_string(*body, "report_detail_level", 50);
    if (!value) return error_response(value.error());
    // A null is kept as a JSON null under the key, whereas onboarding and safe_copy erase their
    // key on null.
    preferences["report_detail_level"] = *value ? nlohmann::json(**value) : nlohmann::json(nullptr);
    preferences_changed = true;
  }
  if (body->contains("onboarding")) {
    const auto& onboarding = (*body)["onboarding"];
    if (!onboarding.is_object() && !onboarding.is_null()) {
      return Response::error(422, "Field 'onboarding' must be an object");
    }
    if (onboarding.is_null()) {
      preferences.erase("onboarding");
    } else {
      // Keys given replace the stored ones; keys not given are kept.
      nlohmann::json merged = preferences.value("onboarding", nlohmann::json::object());
      if (!merged.is_object()) merged = nlohmann::json::object();
      // This is a shallow merge. For example, stored {"step":2,"done":false} plus {"done":true}
      // gives {"step":2,"done":true}; a nested object is replaced whole.
      for (const auto& [key, value] : onboarding.items()) merged[key] = value;
      preferences["onboarding"] = merged;
    }
    preferences_changed = true;
  }
  // The copy settings (paste profiles, the meaning-change guard): keys given replace the stored
  // ones, keys not given are kept, null removes them all.
  if (body->contains("safe_copy")) {
    const auto& safe_copy = (*body)["safe_copy"];
    if (!safe_copy.is_object() && !safe_copy.is_null()) {
      return Response::error(422, "Field 'safe_copy' must be an object");
    }
    if (safe_copy.is_null()) {
      preferences.erase("safe_copy");
    } else {
      nlohmann::json merged = preferences.value("safe_copy", nlohmann::json::object());
      if (!merged.is_object()) merged = nlohmann::json::object();
      for (const auto& [key, value] : safe_copy.items()) merged[key] = value;
      preferences["safe_copy"] = merged;
    }
    preferences_changed = true;
  }
  if (preferences_changed) {
    std::string text = preferences.dump();
    // The limit is 65,536 bytes of serialized text. The name, specialization and region writes
    // above have already run, so this 422 makes dispatch roll them back too.
    if (text.size() > 64 * 1024) return Response::error(422, "Preferences are larger than 64 KiB");
    auto ok = db.exec("UPDATE users SET preferences = ? WHERE firebase_uid = ?", {text, uid});
    if (!ok) return error_response(ok.error());
  }
  // Re-read inside the same transaction, so the response shows every update made above.
  auto user = user_record(db, uid);
  if (!user) return error_response(user.error());
  return Response::ok(*user);
}

}  // namespace

void add_auth_routes(Router& router) {
  // Registered with no roles and false, unlike me and profile, which depend on request.caller
  // being set by dispatch's authentication.
  router.add("POST", "/api/v2/auth/login", login, {}, false);
  router.add("GET", "/api/v2/auth/me", me);
  router.add("PUT", "/api/v2/auth/profile", update_profile);
}

}  // namespace qf
