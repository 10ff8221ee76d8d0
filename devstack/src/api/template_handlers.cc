// Studies and templates: the user's own templates and the read-only system ones.
#include "api/common.h"
#include "api/input.h"
#include "api/library_common.h"
#include "core/pagination.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

// ---- Studies -------------------------------------------------------------------------------

Response list_studies(Request& request, AppContext& ctx) {
  // The optional `modality` value is upper-cased before matching, so "ct" and "CT" select the same
  // rows. Without it, every study is listed, grouped by modality and then by name.
  auto it = request.query.find("modality");
  auto rows =
      it == request.query.end()
          ? ctx.db().query(
                "SELECT id, study_name, modality FROM studies ORDER BY modality, study_name")
          : ctx.db().query(
                "SELECT id, study_name, modality FROM studies WHERE modality = ? "
                "ORDER BY study_name",
                {to_upper(it->second)});
  if (!rows) return error_response(rows.error());
  return Response::ok({{"studies", *rows}});
}

// ---- Templates -----------------------------------------------------------------------------

Result<nlohmann::json> template_json(Db& db, const nlohmann::json& t) {
  // Each template row is answered with its study record nested under `study`. A failed study
  // lookup fails the whole conversion, so in a list one bad row makes the request answer that
  // error.
  auto study = study_json(db, t["study_fk"].get<int64_t>());
  if (!study) return study.error();
  // The stored `structure` text is parsed back into JSON and the three flag columns pass through
  // flag. Other columns are copied as read.
  return nlohmann::json{{"id", t["id"]},
                        {"user_id", t["user_id"]},
                        {"name", t["name"]},
                        {"study_fk", t["study_fk"]},
                        {"study", *study},
                        {"referring_physician_fk", t["referring_physician_fk"]},
                        {"structure", parse_stored(t["structure"])},
                        {"description", t["description"]},
                        {"protocol", t["protocol"]},
                        {"is_default", flag(t["is_default"])},
                        {"is_system_template", flag(t["is_system_template"])},
                        {"is_active", flag(t["is_active"])},
                        {"created_at", t["created_at"]},
                        {"updated_at", t["updated_at"]}};
}

// Serves both listings: it builds one WHERE clause with its bound values, counts the matches, then
// fetches one page newest first. The default page size is 12. System templates are shared across
// users; own templates are limited to the caller's uid.
Response list_templates_of(Request& request, AppContext& ctx, bool system) {
  auto page = parse_page_request(request.query, 12);
  if (!page) return error_response(page.error());
  auto active = parse_bool_query(request.query, "is_active");
  if (!active) return error_response(active.error());
  // `search` (an addition of this service) filters by name, study name or modality.
  std::string search;
  // A search of only whitespace trims to empty and adds no filter.
  if (auto it = request.query.find("search"); it != request.query.end()) search = trim(it->second);
  // Pushes into params must follow the order of the ? placeholders: the caller's uid (own
  // templates only), then is_active, then the three search patterns.
  std::string where =
      system ? "t.is_system_template = 1" : "t.is_system_template = 0 AND t.user_id = ?";
  Params params;
  if (!system) params.push_back(request.caller.uid);
  // `*active` tells whether the key was present and `**active` is its value, so is_active=false
  // still adds the filter.
  if (*active) {
    where += " AND t.is_active = ?";
    params.push_back(**active);
  }
  if (!search.empty()) {
    where +=
        " AND (t.name LIKE ? ESCAPE '\\' OR s.study_name LIKE ? ESCAPE '\\' OR s.modality LIKE ? "
        "ESCAPE '\\')";
    // One pattern from like_contains is bound to all three placeholders, and each LIKE names
    // backslash as its escape character.
    std::string like = like_contains(search);
    params.insert(params.end(), {like, like, like});
  }
  Db& db = ctx.db();
  const std::string from = " FROM templates t JOIN studies s ON s.id = t.study_fk WHERE " + where;
  auto total = db.one("SELECT COUNT(*) AS n" + from, params);
  if (!total) return error_response(total.error());
  // Count and page share the same FROM clause and filter values, so total and page agree. LIMIT
  // and OFFSET go on a copy because the count query takes none.
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
  // Ties on created_at are broken by id so pages do not overlap. Page 3 at size 12 gives LIMIT 12
  // OFFSET 24.
  auto rows = db.query(
      "SELECT t.*" + from + " ORDER BY t.created_at DESC, t.id DESC LIMIT ? OFFSET ?", page_params);
  if (!rows) return error_response(rows.error());
  nlohmann::json items = nlohmann::json::array();
  // Each row costs one more study lookup inside template_json.
  for (const auto& row : *rows) {
    auto t = template_json(db, row);
    if (!t) return error_response(t.error());
    items.push_back(*t);
  }
  return Response::ok(
      {{"templates", items}, {"pagination", pagination_json(*page, (*total)["n"].get<int64_t>())}});
}

Response list_templates(Request& r, AppContext& c) {
  return list_templates_of(r, c, false);
}
Response list_system_templates(Request& r, AppContext& c) {
  return list_templates_of(r, c, true);
}

// Own or system template row for reading; someone else's is 404.
Result<nlohmann::json> readable_template(Db& db, const std::string& uid, int64_t id) {
  // One query covers both existence and access. Another user's template looks the same as a
  // missing one and is answered as 404.
  auto row =
      db.one("SELECT * FROM templates WHERE id = ? AND (user_id = ? OR is_system_template = 1)",
             {id, uid});
  if (!row) return row.error();
  // A null row here means nothing matched.
  if (row->is_null()) return Error{404, "Template " + std::to_string(id) + " not found"};
  return *row;
}

// Writes pass the read check first, so someone else's template is 404 and a visible system
// template is 403.
Result<nlohmann::json> writable_template(Db& db, const std::string& uid, int64_t id) {
  auto row = readable_template(db, uid, id);
  if (!row) return row;
  if (flag((*row)["is_system_template"])) return Error{403, "System templates are read-only"};
  return row;
}

Response get_template(Request& request, AppContext& ctx) {
  // Reading allows both own and system templates, through the template id taken from the path.
  auto row = readable_template(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto t = template_json(ctx.db(), *row);
  if (!t) return error_response(t.error());
  return Response::ok(*t);
}

// A missing or null structure is an error only when required (on create). Otherwise null comes
// back, which the caller treats as keeping the stored value. Only objects and arrays pass; their
// contents are not inspected.
Result<nlohmann::json> check_structure(const nlohmann::json& body, bool required) {
  auto it = body.find("structure");
  if (it == body.end() || it->is_null()) {
    if (required) return Error{422, "Field 'structure' is required"};
    return nlohmann::json(nullptr);
  }
  if (!it->is_object() && !it->is_array()) {
    return Error{422, "Field 'structure' must be an object with 'sections' or a list"};
  }
  return *it;
}

// Shared by create and update. An update first loads the caller's writable row, and every field
// starts from its stored value, so a PUT changes only the keys present in the body. On create
// every field starts null; name, study_fk and structure are required, and description becomes ""
// when missing.
Response write_template(Request& request, AppContext& ctx, bool create) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  nlohmann::json existing;
  if (!create) {
    auto row = writable_template(db, uid, request.ids[0]);
    if (!row) return error_response(row.error());
    existing = *row;
  }
  // Returns null on create and the stored column value on update.
  auto get_or = [&](const char* key) { return create ? nlohmann::json(nullptr) : existing[key]; };
  nlohmann::json name = get_or("name"), study = get_or("study_fk"),
                 description = get_or("description"), protocol = get_or("protocol"),
                 physician = get_or("referring_physician_fk"), structure = get_or("structure"),
                 is_default = get_or("is_default"), is_active = get_or("is_active");
  if (create || body->contains("name")) {
    auto v = req_string(*body, "name", true, 200);
    if (!v) return error_response(v.error());
    name = trim(*v);
  }
  if (create || body->contains("study_fk")) {
    auto v = req_int(*body, "study_fk");
    if (!v) return error_response(v.error());
    // The study is checked before it is assigned, so an unknown study stops the request before
    // anything is written.
    if (auto ok = check_study(db, *v); !ok) return error_response(ok.error());
    study = *v;
  }
  if (create || body->contains("description")) {
    auto v = opt_string(*body, "description", 2000);
    if (!v) return error_response(v.error());
    description = v->value_or("");
  }
  // Protocol and referring physician are read only when sent, even on create. When absent on
  // create they stay null.
  if (body->contains("protocol")) {
    auto v = opt_string(*body, "protocol", 5000);
    if (!v) return error_response(v.error());
    protocol = opt_json(*v);
  }
  if (body->contains("referring_physician_fk")) {
    auto v = opt_int(*body, "referring_physician_fk");
    if (!v) return error_response(v.error());
    if (auto ok = check_physician(db, uid, *v); !ok) return error_response(ok.error());
    physician = opt_json(*v);
  }
  if (create || body->contains("structure")) {
    auto v = check_structure(*body, create);
    if (!v) return error_response(v.error());
    // The structure is stored as serialised text. A null result on update leaves the stored text
    // in place.
    if (!v->is_null()) structure = v->dump();
  }
  // A flag sent in the body overrides; an absent one keeps the stored value, or null on create.
  for (auto [key, target] :
       {std::pair{"is_default", &is_default}, std::pair{"is_active", &is_active}}) {
    auto v = opt_bool(*body, key);
    if (!v) return error_response(v.error());
    if (*v) *target = **v;
  }
  // Defaults for missing flags on create: not the default template, and active.
  if (is_default.is_null()) is_default = false;
  if (is_active.is_null()) is_active = true;
  // The size is measured on the JSON dump. On update an unchanged structure is still a string, so
  // its quotes and escapes count too. The limit is 262,144 bytes.
  if (structure.dump().size() > 256 * 1024)
    return Response::error(413, "Template structure is larger than 256 KiB");
  const std::string now = iso_utc_ms(now_ms());
  // is_default is a JSON bool when it comes from the body or the default above, and a stored
  // column value when kept from the row, which flag reads.
  bool default_on = is_default.is_boolean() ? is_default.get<bool>() : flag(is_default);
  // Clearing runs before the insert or update, so the row written next ends up as the caller's
  // only default. System templates are left untouched.
  if (default_on) {
    // One default template per user.
    auto ok = db.exec(
        "UPDATE templates SET is_default = 0 WHERE user_id = ? AND is_system_template = 0", {uid});
    if (!ok) return error_response(ok.error());
  }
  int64_t id;
  if (create) {
    auto ok = db.exec(
        "INSERT INTO templates(user_id, name, study_fk, referring_physician_fk, structure, "
        "description, "
        "protocol, is_default, is_active, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?)",
        {uid, name, study, physician, structure, description, protocol, is_default, is_active, now,
         now});
    if (!ok) return error_response(ok.error());
    id = db.last_insert_id();
  } else {
    id = request.ids[0];
    auto ok = db.exec(
        "UPDATE templates SET name = ?, study_fk = ?, referring_physician_fk = ?, structure = ?, "
        "description = ?, protocol = ?, is_default = ?, is_active = ?, updated_at = ? WHERE id = ?",
        {name, study, physician, structure, description, protocol, is_default, is_active, now, id});
    if (!ok) return error_response(ok.error());
  }
  // The row is read back so the answer shows the stored form, including timestamps and flags,
  // rather than echoing the request.
  auto row = db.one("SELECT * FROM templates WHERE id = ?", {id});
  if (!row) return error_response(row.error());
  auto t = template_json(db, *row);
  if (!t) return error_response(t.error());
  // Answers 201 for a new template and 200 for an update.
  return create ? Response::created(*t) : Response::ok(*t);
}

Response create_template(Request& r, AppContext& c) {
  return write_template(r, c, true);
}
Response update_template(Request& r, AppContext& c) {
  return write_template(r, c, false);
}

Response delete_template(Request& request, AppContext& ctx) {
  // The write check makes deleting a system template 403 and someone else's 404 before the DELETE
  // runs.
  auto row = writable_template(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto ok = ctx.db().exec("DELETE FROM templates WHERE id = ?", {request.ids[0]});
  if (!ok) return error_response(ok.error());
  return Response::no_content();
}

}  // namespace

// Binds each handler to its method and path. GET, PUT and DELETE on "/api/v2/templates/{id}" share
// the id segment.
void add_template_routes(Router& router) {
  router.add("GET", "/api/v2/studies", list_studies);
  router.add("GET", "/api/v2/templates", list_templates);
  router.add("POST", "/api/v2/templates", create_template);
  router.add("GET", "/api/v2/templates/system", list_system_templates);
  router.add("GET", "/api/v2/templates/{id}", get_template);
  router.add("PUT", "/api/v2/templates/{id}", update_template);
  router.add("DELETE", "/api/v2/templates/{id}", delete_template);
}

}  // namespace qf
