// Referring physicians and their notes per study.
#include "api/common.h"
#include "api/input.h"
#include "api/library_common.h"
#include "core/pagination.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

// A shared SELECT prefix for list, all and detail queries, so every physician item has the same
// shape. The trailing space lets callers append a WHERE clause directly. study_note_count counts
// the physician's rows in physician_study_notes.
const char* kPhysicianItem =
    "SELECT p.id, p.name, p.sub_specialty, p.general_notes, p.is_active, p.created_at, "
    "p.updated_at, "
    "(SELECT COUNT(*) FROM physician_study_notes n WHERE n.physician_id = p.id) AS "
    "study_note_count "
    "FROM physicians p ";

Response list_physicians(Request& request, AppContext& ctx) {
  auto page = parse_page_request(request.query, 12);
  if (!page) return error_response(page.error());
  auto active = parse_bool_query(request.query, "is_active");
  if (!active) return error_response(active.error());
  // Always restricted to the caller's physicians; is_active is added only when the query supplies
  // it.
  std::string where = "WHERE p.user_id = ?";
  Params params{request.caller.uid};
  if (*active) {
    where += " AND p.is_active = ?";
    params.push_back(**active);
  }
  Db& db = ctx.db();
  auto total = db.one("SELECT COUNT(*) AS n FROM physicians p " + where, params);
  if (!total) return error_response(total.error());
  // The copy keeps LIMIT and OFFSET out of the COUNT query, whose placeholders cover only the
  // filter.
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
  // The default page size is 12, with newest updates first and id DESC as a tie-break for stable
  // pages.
  auto rows = db.query(std::string(kPhysicianItem) + where +
                           " ORDER BY p.updated_at DESC, p.id DESC LIMIT ? OFFSET ?",
                       page_params);
  if (!rows) return error_response(rows.error());
  for (auto& row : *rows) row["is_active"] = flag(row["is_active"]);
  return Response::ok({{"physicians", *rows},
                       {"pagination", pagination_json(*page, (*total)["n"].get<int64_t>())}});
}

// Returns an unpaginated plain array of the caller's active physicians only, sorted by name
// case-insensitively, then by id.
Response all_physicians(Request& request, AppContext& ctx) {
  auto rows = ctx.db().query(
      std::string(kPhysicianItem) +
          "WHERE p.user_id = ? AND p.is_active = 1 ORDER BY p.name COLLATE NOCASE, p.id",
      {request.caller.uid});
  if (!rows) return error_response(rows.error());
  for (auto& row : *rows) row["is_active"] = flag(row["is_active"]);
  return Response::ok(*rows);
}

// A physician owned by another user is reported as 404, like a missing one. Notes are returned in
// insertion order (by id), each as study_fk and note. Also serves as the existence and ownership
// check for update and delete.
Result<nlohmann::json> physician_detail(Db& db, const std::string& uid, int64_t id) {
  auto row = db.one(std::string(kPhysicianItem) + "WHERE p.id = ? AND p.user_id = ?", {id, uid});
  if (!row) return row.error();
  if (row->is_null()) return Error{404, "Physician " + std::to_string(id) + " not found"};
  auto notes = db.query(
      "SELECT study_fk, note FROM physician_study_notes WHERE physician_id = ? ORDER BY id", {id});
  if (!notes) return notes.error();
  (*row)["is_active"] = flag((*row)["is_active"]);
  (*row)["study_notes"] = *notes;
  return *row;
}

Response get_physician(Request& request, AppContext& ctx) {
  auto detail = physician_detail(ctx.db(), request.caller.uid, request.ids[0]);
  if (!detail) return error_response(detail.error());
  return Response::ok(*detail);
}

Response write_physician(Request& request, AppContext& ctx, bool create) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  // On update, an unknown or foreign id returns 404 before the body is validated.
  if (!create) {
    auto existing = physician_detail(db, uid, request.ids[0]);
    if (!existing) return error_response(existing.error());
  }
  // All three fields are parsed before any is checked; errors are reported in the order name,
  // sub_specialty, general_notes.
  auto name = req_string(*body, "name", true, 200);
  auto sub = opt_string(*body, "sub_specialty", 200);
  auto notes_text = opt_string(*body, "general_notes", 10'000);
  if (!name) return error_response(name.error());
  if (!sub) return error_response(sub.error());
  if (!notes_text) return error_response(notes_text.error());
  // study_notes: a list replaces the notes; null or absent leaves them (none on create).
  std::optional<std::vector<std::pair<int64_t, std::string>>> notes;
  // The notes optional is engaged only for a list, so [] deletes every note while null or absent
  // keeps them. Each item needs an integer study_fk, a note of at most 5,000 characters and an
  // existing study. The first bad item aborts the request before any write.
  if (body->contains("study_notes") && !(*body)["study_notes"].is_null()) {
    const auto& list = (*body)["study_notes"];
    if (!list.is_array()) return Response::error(422, "Field 'study_notes' must be a list or null");
    notes.emplace();
    for (const auto& item : list) {
      if (!item.is_object())
        return Response::error(422, "Each study note must be an object with 'study_fk' and 'note'");
      auto study = req_int(item, "study_fk");
      if (!study) return error_response(study.error());
      auto note = req_string(item, "note", true, 5000);
      if (!note) return error_response(note.error());
      if (auto ok = check_study(db, *study); !ok) return error_response(ok.error());
      notes->emplace_back(*study, trim(*note));
    }
  }
  const std::string now = iso_utc_ms(now_ms());
  int64_t id;
  if (create) {
    auto ok = db.exec(
        "INSERT INTO physicians(user_id, name, sub_specialty, general_notes, created_at, "
        "updated_at) "
        "VALUES (?, ?, ?, ?, ?, ?)",
        {uid, trim(*name), opt_json(*sub), opt_json(*notes_text), now, now});
    if (!ok) return error_response(ok.error());
    id = db.last_insert_id();
  } else {
    id = request.ids[0];
    auto ok = db.exec(
        "UPDATE physicians SET name = ?, sub_specialty = ?, general_notes = ?, updated_at = ? "
        "WHERE id = ?",
        {trim(*name), opt_json(*sub), opt_json(*notes_text), now, id});
    if (!ok) return error_response(ok.error());
  }
  // Replacement is delete-then-insert, so the stored notes end up exactly matching the submitted
  // list, in its order.
  if (notes) {
    auto ok = db.exec("DELETE FROM physician_study_notes WHERE physician_id = ?", {id});
    if (!ok) return error_response(ok.error());
    for (const auto& [study, note] : *notes) {
      ok = db.exec(
          "INSERT INTO physician_study_notes(physician_id, study_fk, note) VALUES (?, ?, ?)",
          {id, study, note});
      if (!ok) return error_response(ok.error());
    }
  }
  // Re-reads through physician_detail so the response includes the note count and notes, just like
  // a GET.
  auto detail = physician_detail(db, uid, id);
  if (!detail) return error_response(detail.error());
  return create ? Response::created(*detail) : Response::ok(*detail);
}

Response create_physician(Request& r, AppContext& c) {
  return write_physician(r, c, true);
}
Response update_physician(Request& r, AppContext& c) {
  return write_physician(r, c, false);
}

Response delete_physician(Request& request, AppContext& ctx) {
  auto detail = physician_detail(ctx.db(), request.caller.uid, request.ids[0]);
  if (!detail) return error_response(detail.error());
  // The DELETE filters by id alone; the preceding physician_detail call has already confirmed the
  // caller owns the row.
  auto ok = ctx.db().exec("DELETE FROM physicians WHERE id = ?", {request.ids[0]});
  if (!ok) return error_response(ok.error());
  return Response::no_content();
}

}  // namespace

void add_physician_routes(Router& router) {
  router.add("GET", "/api/v2/physicians", list_physicians);
  router.add("POST", "/api/v2/physicians", create_physician);
  // The literal "all" segment is registered alongside the {id} capture for the same prefix.
  router.add("GET", "/api/v2/physicians/all", all_physicians);
  router.add("GET", "/api/v2/physicians/{id}", get_physician);
  router.add("PUT", "/api/v2/physicians/{id}", update_physician);
  router.add("DELETE", "/api/v2/physicians/{id}", delete_physician);
}

}  // namespace qf
