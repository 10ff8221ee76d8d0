// Macros: standard descriptions of a pathology, optionally tied to studies and a physician.
#include "api/common.h"
#include "api/input.h"
#include "api/library_common.h"
#include "core/pagination.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

// Returns the studies linked to a macro through macro_studies as id, study_name and modality,
// sorted by modality and then by name; an unlinked macro yields an empty array.
Result<nlohmann::json> macro_studies(Db& db, int64_t macro_id) {
  auto rows = db.query(
      "SELECT s.id, s.study_name, s.modality FROM macro_studies m JOIN studies s ON s.id = "
      "m.study_id "
      "WHERE m.macro_id = ? ORDER BY s.modality, s.study_name",
      {macro_id});
  if (!rows) return rows.error();
  return nlohmann::json(*rows);
}

// Builds the full response from a `SELECT *` macro row by adding its linked studies.
// is_system_macro and is_active are passed through flag() before output.
Result<nlohmann::json> macro_detail(Db& db, const nlohmann::json& m) {
  auto studies = macro_studies(db, m["id"].get<int64_t>());
  if (!studies) return studies.error();
  return nlohmann::json{{"id", m["id"]},
                        {"user_id", m["user_id"]},
                        {"pathology", m["pathology"]},
                        {"standard_description", m["standard_description"]},
                        {"is_system_macro", flag(m["is_system_macro"])},
                        {"referring_physician_fk", m["referring_physician_fk"]},
                        {"is_active", flag(m["is_active"])},
                        {"studies", *studies},
                        {"created_at", m["created_at"]},
                        {"updated_at", m["updated_at"]}};
}

// Serves both personal and system listings. Placeholders in `where` are filled in order: the
// caller's uid (personal listings only), then is_active, then the pathology pattern. LIMIT and
// OFFSET go into a copy, so the COUNT query binds only the filter values.
Response list_macros_of(Request& request, AppContext& ctx, bool system) {
  auto page = parse_page_request(request.query, 12);
  if (!page) return error_response(page.error());
  auto active = parse_bool_query(request.query, "is_active");
  if (!active) return error_response(active.error());
  // System macros carry no user filter, so every caller sees the same list. Personal macros are
  // limited to the caller's own.
  std::string where = system ? "m.is_system_macro = 1" : "m.is_system_macro = 0 AND m.user_id = ?";
  Params params;
  if (!system) params.push_back(request.caller.uid);
  // The filter is added only when the query string supplies is_active; otherwise both active and
  // inactive macros are listed.
  if (*active) {
    where += " AND m.is_active = ?";
    params.push_back(**active);
  }
  // The value is trimmed and a blank one is ignored. For example, "  a_b " binds "%a\_b%",
  // matching pathologies that contain "a_b" literally.
  if (auto it = request.query.find("pathology");
      it != request.query.end() && !trim(it->second).empty()) {
    where += " AND m.pathology LIKE ? ESCAPE '\\'";
    params.push_back(like_contains(trim(it->second)));
  }
  Db& db = ctx.db();
  // The total uses the same filter without paging, so pagination reports every match and not just
  // this page's rows.
  auto total = db.one("SELECT COUNT(*) AS n FROM macros m WHERE " + where, params);
  if (!total) return error_response(total.error());
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
  // The id DESC tie-break keeps page boundaries stable when several macros share an updated_at
  // value. study_count is computed per row by a subquery.
  auto rows = db.query(
      "SELECT m.id, m.pathology, m.standard_description, m.is_active, m.created_at, m.updated_at, "
      "(SELECT COUNT(*) FROM macro_studies s WHERE s.macro_id = m.id) AS study_count FROM macros m "
      "WHERE " +
          where + " ORDER BY m.updated_at DESC, m.id DESC LIMIT ? OFFSET ?",
      page_params);
  if (!rows) return error_response(rows.error());
  for (auto& row : *rows) row["is_active"] = flag(row["is_active"]);
  return Response::ok(
      {{"macros", *rows}, {"pagination", pagination_json(*page, (*total)["n"].get<int64_t>())}});
}

Response list_macros(Request& r, AppContext& c) {
  return list_macros_of(r, c, false);
}
Response list_system_macros(Request& r, AppContext& c) {
  return list_macros_of(r, c, true);
}

// A caller can read their own macros and any system macro. Another user's macro yields 404, the
// same as a missing one. With for_write set, an existing system macro yields 403.
Result<nlohmann::json> readable_macro(Db& db, const std::string& uid, int64_t id, bool for_write) {
  auto row = db.one("SELECT * FROM macros WHERE id = ? AND (user_id = ? OR is_system_macro = 1)",
                    {id, uid});
  if (!row) return row.error();
  if (row->is_null()) return Error{404, "Macro " + std::to_string(id) + " not found"};
  if (for_write && flag((*row)["is_system_macro"]))
    return Error{403, "System macros are read-only"};
  return *row;
}

Response get_macro(Request& request, AppContext& ctx) {
  auto row = readable_macro(ctx.db(), request.caller.uid, request.ids[0], false);
  if (!row) return error_response(row.error());
  auto detail = macro_detail(ctx.db(), *row);
  if (!detail) return error_response(detail.error());
  return Response::ok(*detail);
}

// Shared by create and update. Every check runs before the first write: ownership for updates,
// field limits, the physician and each study id. A 4xx response therefore changes nothing in the
// database.
Response write_macro(Request& request, AppContext& ctx, bool create) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  // Stays null on create, so a new macro whose body omits the key gets no physician.
  nlohmann::json existing_physician = nullptr;
  if (!create) {
    auto row = readable_macro(db, uid, request.ids[0], true);
    if (!row) return error_response(row.error());
    existing_physician = (*row)["referring_physician_fk"];
  }
  // The limits are 300 characters for pathology and 20,000 for the description. Both values are
  // stored trimmed.
  auto pathology = req_string(*body, "pathology", true, 300);
  if (!pathology) return error_response(pathology.error());
  auto text = req_string(*body, "standard_description", true, 20'000);
  if (!text) return error_response(text.error());
  auto physician = opt_int(*body, "referring_physician_fk");
  if (!physician) return error_response(physician.error());
  if (auto ok = check_physician(db, uid, *physician); !ok) return error_response(ok.error());
  // Only an explicit null clears the physician; a body without the key keeps it.
  nlohmann::json physician_value =
      body->contains("referring_physician_fk") ? opt_json(*physician) : existing_physician;
  std::vector<int64_t> study_ids;
  bool studies_given = body->contains("study_ids");
  // A null study_ids counts as an empty list. Processing stops at the first element that is not an
  // integer or not an existing study, and that element's error is returned.
  if (studies_given && !(*body)["study_ids"].is_null()) {
    const auto& list = (*body)["study_ids"];
    if (!list.is_array())
      return Response::error(422, "Field 'study_ids' must be a list of study ids or null");
    for (const auto& v : list) {
      if (!v.is_number_integer())
        return Response::error(422, "Field 'study_ids' must be a list of study ids or null");
      if (auto ok = check_study(db, v.get<int64_t>()); !ok) return error_response(ok.error());
      study_ids.push_back(v.get<int64_t>());
    }
  }
  // A single timestamp serves created_at and updated_at on insert, and updated_at on update.
  const std::string now = iso_utc_ms(now_ms());
  int64_t id;
  if (create) {
    auto ok = db.exec(
        "INSERT INTO macros(user_id, pathology, standard_description, referring_physician_fk, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
        {uid, trim(*pathology), trim(*text), physician_value, now, now});
    if (!ok) return error_response(ok.error());
    // Read immediately after the INSERT, so it refers to the row just added.
    id = db.last_insert_id();
  } else {
    id = request.ids[0];
    auto ok = db.exec(
        "UPDATE macros SET pathology = ?, standard_description = ?, referring_physician_fk = ?, "
        "updated_at = ? WHERE id = ?",
        {trim(*pathology), trim(*text), physician_value, now, id});
    if (!ok) return error_response(ok.error());
  }
  // The write record carries the full study list: null or absent means none.
  auto cleared = db.exec("DELETE FROM macro_studies WHERE macro_id = ?", {id});
  if (!cleared) return error_response(cleared.error());
  // With OR IGNORE, a link that violates a uniqueness constraint (such as a repeated id in
  // study_ids) is skipped instead of failing the request.
  for (int64_t study : study_ids) {
    auto ok = db.exec("INSERT OR IGNORE INTO macro_studies(macro_id, study_id) VALUES (?, ?)",
                      {id, study});
    if (!ok) return error_response(ok.error());
  }
  // Re-reads the stored row so the response shows database values, including columns this function
  // never sets, such as is_active.
  auto row = db.one("SELECT * FROM macros WHERE id = ?", {id});
  if (!row) return error_response(row.error());
  auto detail = macro_detail(db, *row);
  if (!detail) return error_response(detail.error());
  // Returns 201 for a new macro and 200 for an update; both carry the same detail body.
  return create ? Response::created(*detail) : Response::ok(*detail);
}

Response create_macro(Request& r, AppContext& c) {
  return write_macro(r, c, true);
}
Response update_macro(Request& r, AppContext& c) {
  return write_macro(r, c, false);
}

// for_write is always true here, so system macros cannot be toggled (403) and other users' macros
// give 404. Changing is_active also bumps updated_at, which moves the macro to the top of
// listings.
Response set_macro_active(Request& request, AppContext& ctx, bool active) {
  auto row = readable_macro(ctx.db(), request.caller.uid, request.ids[0], true);
  if (!row) return error_response(row.error());
  auto ok = ctx.db().exec("UPDATE macros SET is_active = ?, updated_at = ? WHERE id = ?",
                          {active, iso_utc_ms(now_ms()), request.ids[0]});
  if (!ok) return error_response(ok.error());
  // The response carries only the id and new state, not the full macro detail.
  return Response::ok({{"message", active ? "Macro activated" : "Macro deactivated"},
                       {"macro_id", request.ids[0]},
                       {"is_active", active}});
}

Response activate_macro(Request& r, AppContext& c) {
  return set_macro_active(r, c, true);
}
Response deactivate_macro(Request& r, AppContext& c) {
  return set_macro_active(r, c, false);
}

}  // namespace

void add_macro_routes(Router& router) {
  router.add("GET", "/api/v2/macros", list_macros);
  router.add("POST", "/api/v2/macros", create_macro);
  router.add("GET", "/api/v2/macros/system", list_system_macros);
  // The {id} capture fills request.ids[0], which every handler below uses as the macro id.
  router.add("GET", "/api/v2/macros/{id}", get_macro);
  router.add("PUT", "/api/v2/macros/{id}", update_macro);
  router.add("PATCH", "/api/v2/macros/{id}/activate", activate_macro);
  router.add("PATCH", "/api/v2/macros/{id}/deactivate", deactivate_macro);
}

}  // namespace qf
