// Templates, studies, template submissions, macros and referring physicians.
#include <set>

#include "api/common.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/template_derive.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

nlohmann::json opt_json(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
nlohmann::json opt_json(const std::optional<int64_t>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// ---- Studies -------------------------------------------------------------------------------

Response list_studies(Request& request, AppContext& ctx) {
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
  auto study = study_json(db, t["study_fk"].get<int64_t>());
  if (!study) return study.error();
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

Response list_templates_of(Request& request, AppContext& ctx, bool system) {
  auto page = parse_page_request(request.query, 12);
  if (!page) return error_response(page.error());
  auto active = parse_bool_query(request.query, "is_active");
  if (!active) return error_response(active.error());
  // `search` (an addition of this service) filters by name, study name or modality.
  std::string search;
  if (auto it = request.query.find("search"); it != request.query.end()) search = trim(it->second);
  std::string where =
      system ? "t.is_system_template = 1" : "t.is_system_template = 0 AND t.user_id = ?";
  Params params;
  if (!system) params.push_back(request.caller.uid);
  if (*active) {
    where += " AND t.is_active = ?";
    params.push_back(**active);
  }
  if (!search.empty()) {
    where +=
        " AND (t.name LIKE ? ESCAPE '\\' OR s.study_name LIKE ? ESCAPE '\\' OR s.modality LIKE ? "
        "ESCAPE '\\')";
    std::string escaped;
    for (char c : search) {
      if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
      escaped.push_back(c);
    }
    std::string like = "%" + escaped + "%";
    params.insert(params.end(), {like, like, like});
  }
  Db& db = ctx.db();
  const std::string from = " FROM templates t JOIN studies s ON s.id = t.study_fk WHERE " + where;
  auto total = db.one("SELECT COUNT(*) AS n" + from, params);
  if (!total) return error_response(total.error());
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
  auto rows = db.query(
      "SELECT t.*" + from + " ORDER BY t.created_at DESC, t.id DESC LIMIT ? OFFSET ?", page_params);
  if (!rows) return error_response(rows.error());
  nlohmann::json items = nlohmann::json::array();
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
  auto row =
      db.one("SELECT * FROM templates WHERE id = ? AND (user_id = ? OR is_system_template = 1)",
             {id, uid});
  if (!row) return row.error();
  if (row->is_null()) return Error{404, "Template " + std::to_string(id) + " not found"};
  return *row;
}

Result<nlohmann::json> writable_template(Db& db, const std::string& uid, int64_t id) {
  auto row = readable_template(db, uid, id);
  if (!row) return row;
  if (flag((*row)["is_system_template"])) return Error{403, "System templates are read-only"};
  return row;
}

Response get_template(Request& request, AppContext& ctx) {
  auto row = readable_template(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto t = template_json(ctx.db(), *row);
  if (!t) return error_response(t.error());
  return Response::ok(*t);
}

Result<bool> check_study(Db& db, int64_t id) {
  auto study = study_json(db, id);
  if (!study) return study.error();
  if (study->is_null()) return Error{422, "Study " + std::to_string(id) + " does not exist"};
  return true;
}

Result<bool> check_physician(Db& db, const std::string& uid, const std::optional<int64_t>& id) {
  if (!id) return true;
  auto row = db.one("SELECT id FROM physicians WHERE id = ? AND user_id = ?", {*id, uid});
  if (!row) return row.error();
  if (row->is_null())
    return Error{422, "Referring physician " + std::to_string(*id) + " does not exist"};
  return true;
}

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
    if (auto ok = check_study(db, *v); !ok) return error_response(ok.error());
    study = *v;
  }
  if (create || body->contains("description")) {
    auto v = opt_string(*body, "description", 2000);
    if (!v) return error_response(v.error());
    description = v->value_or("");
  }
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
    if (!v->is_null()) structure = v->dump();
  }
  for (auto [key, target] :
       {std::pair{"is_default", &is_default}, std::pair{"is_active", &is_active}}) {
    auto v = opt_bool(*body, key);
    if (!v) return error_response(v.error());
    if (*v) *target = **v;
  }
  if (is_default.is_null()) is_default = false;
  if (is_active.is_null()) is_active = true;
  if (structure.dump().size() > 256 * 1024)
    return Response::error(413, "Template structure is larger than 256 KiB");
  const std::string now = iso_utc_ms(now_ms());
  bool default_on = is_default.is_boolean() ? is_default.get<bool>() : flag(is_default);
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
  auto row = db.one("SELECT * FROM templates WHERE id = ?", {id});
  if (!row) return error_response(row.error());
  auto t = template_json(db, *row);
  if (!t) return error_response(t.error());
  return create ? Response::created(*t) : Response::ok(*t);
}

Response create_template(Request& r, AppContext& c) {
  return write_template(r, c, true);
}
Response update_template(Request& r, AppContext& c) {
  return write_template(r, c, false);
}

Response delete_template(Request& request, AppContext& ctx) {
  auto row = writable_template(ctx.db(), request.caller.uid, request.ids[0]);
  if (!row) return error_response(row.error());
  auto ok = ctx.db().exec("DELETE FROM templates WHERE id = ?", {request.ids[0]});
  if (!ok) return error_response(ok.error());
  return Response::no_content();
}

// ---- Template submissions ------------------------------------------------------------------

// The study a derived template is for: the study named by the sample's title (modality and
// most shared words), else the catalogue's "Unspecified study".
Result<int64_t> study_for_title(Db& db, const std::string& title) {
  std::string modality = modality_of_title(title);
  if (!modality.empty()) {
    auto rows = db.query("SELECT id, study_name FROM studies WHERE modality = ?", {modality});
    if (!rows) return rows.error();
    int64_t best = -1, best_score = 0;
    std::string upper_title = to_upper(title);
    for (const auto& row : *rows) {
      int64_t score = 0;
      std::string name = to_upper(row["study_name"].get<std::string>());
      size_t start = 0;
      while (start < name.size()) {
        size_t end = name.find(' ', start);
        if (end == std::string::npos) end = name.size();
        std::string word = name.substr(start, end - start);
        if (word.size() > 1 && contains(upper_title, word)) ++score;
        start = end + 1;
      }
      if (score > best_score) {
        best_score = score;
        best = row["id"].get<int64_t>();
      }
    }
    if (best > 0) return best;
  }
  auto other = db.one("SELECT id FROM studies WHERE modality = 'OTHER' ORDER BY id LIMIT 1");
  if (!other) return other.error();
  if (other->is_null()) return Error{500, "The study catalogue has no fallback study"};
  return (*other)["id"].get<int64_t>();
}

Result<nlohmann::json> submit_sample(Db& db, const std::string& uid, const std::string& source,
                                     const std::string& file_name, const std::string& text) {
  auto derived = derive_template(text);
  if (!derived) {
    Error e = derived.error();
    if (!file_name.empty()) e.detail = file_name + ": " + e.detail;
    return e;
  }
  auto study = study_for_title(db, derived->title);
  if (!study) return study.error();
  std::string name =
      derived->title.empty() ? (file_name.empty() ? "Pasted template" : file_name) : derived->title;
  if (derived->title.empty() && !file_name.empty()) {
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  }
  nlohmann::json structure = {{"sections", derived->sections}};
  const std::string now = iso_utc_ms(now_ms());
  auto ok = db.exec(
      "INSERT INTO templates(user_id, name, study_fk, structure, description, created_at, "
      "updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {uid, name, *study, structure.dump(), "Derived from a sample report", now, now});
  if (!ok) return ok.error();
  int64_t template_id = db.last_insert_id();
  ok = db.exec(
      "INSERT INTO template_submissions(user_id, source, file_name, sample_text, template_id, "
      "created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {uid, source, file_name.empty() ? nlohmann::json(nullptr) : nlohmann::json(file_name), text,
       template_id, now});
  if (!ok) return ok.error();
  return nlohmann::json{
      {"submission_id", db.last_insert_id()},
      {"file_name", file_name.empty() ? nlohmann::json(nullptr) : nlohmann::json(file_name)},
      {"status", "derived"},
      {"template_id", template_id},
      {"template_name", name},
      {"study_fk", *study},
      {"sections", derived->sections}};
}

Response paste_submission(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto text = req_string(*body, "text", true, 200'000);
  if (!text) return error_response(text.error());
  auto result = submit_sample(ctx.db(), request.caller.uid, "paste", "", *text);
  if (!result) return error_response(result.error());
  return Response::created({{"submissions", nlohmann::json::array({*result})}});
}

Response upload_submission(Request& request, AppContext& ctx) {
  if (!request.files)
    return Response::error(415, "Upload as multipart/form-data with the field 'files'");
  std::vector<const UploadedFile*> files;
  for (const auto& f : *request.files)
    if (f.field == "files") files.push_back(&f);
  if (files.empty()) return Response::error(422, "No files in the form field 'files'");
  if (files.size() > 20) return Response::error(422, "At most 20 files per upload");
  nlohmann::json results = nlohmann::json::array();
  for (const UploadedFile* f : files) {
    std::string lower = to_lower(f->filename);
    auto ends_with = [&](const char* ext) {
      std::string e = ext;
      return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
    };
    if (ends_with(".doc") || ends_with(".docx") || ends_with(".pdf")) {
      return Response::error(415, f->filename +
                                      ": Word and PDF files are not supported yet; upload the "
                                      "report as a .txt file or paste its text");
    }
    if (!ends_with(".txt")) {
      return Response::error(415, (f->filename.empty() ? std::string("file") : f->filename) +
                                      ": unsupported file type; upload .txt files");
    }
    auto result = submit_sample(ctx.db(), request.caller.uid, "upload", f->filename, f->data);
    if (!result) return error_response(result.error());
    results.push_back(*result);
  }
  return Response::created({{"submissions", results}});
}

// ---- Macros --------------------------------------------------------------------------------

Result<nlohmann::json> macro_studies(Db& db, int64_t macro_id) {
  auto rows = db.query(
      "SELECT s.id, s.study_name, s.modality FROM macro_studies m JOIN studies s ON s.id = "
      "m.study_id "
      "WHERE m.macro_id = ? ORDER BY s.modality, s.study_name",
      {macro_id});
  if (!rows) return rows.error();
  return nlohmann::json(*rows);
}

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

Response list_macros_of(Request& request, AppContext& ctx, bool system) {
  auto page = parse_page_request(request.query, 12);
  if (!page) return error_response(page.error());
  auto active = parse_bool_query(request.query, "is_active");
  if (!active) return error_response(active.error());
  std::string where = system ? "m.is_system_macro = 1" : "m.is_system_macro = 0 AND m.user_id = ?";
  Params params;
  if (!system) params.push_back(request.caller.uid);
  if (*active) {
    where += " AND m.is_active = ?";
    params.push_back(**active);
  }
  if (auto it = request.query.find("pathology");
      it != request.query.end() && !trim(it->second).empty()) {
    where += " AND m.pathology LIKE ? ESCAPE '\\'";
    std::string escaped;
    for (char c : trim(it->second)) {
      if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
      escaped.push_back(c);
    }
    params.push_back("%" + escaped + "%");
  }
  Db& db = ctx.db();
  auto total = db.one("SELECT COUNT(*) AS n FROM macros m WHERE " + where, params);
  if (!total) return error_response(total.error());
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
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

Response write_macro(Request& request, AppContext& ctx, bool create) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  if (!create) {
    auto row = readable_macro(db, uid, request.ids[0], true);
    if (!row) return error_response(row.error());
  }
  auto pathology = req_string(*body, "pathology", true, 300);
  if (!pathology) return error_response(pathology.error());
  auto text = req_string(*body, "standard_description", true, 20'000);
  if (!text) return error_response(text.error());
  auto physician = opt_int(*body, "referring_physician_fk");
  if (!physician) return error_response(physician.error());
  if (auto ok = check_physician(db, uid, *physician); !ok) return error_response(ok.error());
  std::vector<int64_t> study_ids;
  bool studies_given = body->contains("study_ids");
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
  const std::string now = iso_utc_ms(now_ms());
  int64_t id;
  if (create) {
    auto ok = db.exec(
        "INSERT INTO macros(user_id, pathology, standard_description, referring_physician_fk, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?)",
        {uid, trim(*pathology), trim(*text), opt_json(*physician), now, now});
    if (!ok) return error_response(ok.error());
    id = db.last_insert_id();
  } else {
    id = request.ids[0];
    auto ok = db.exec(
        "UPDATE macros SET pathology = ?, standard_description = ?, referring_physician_fk = ?, "
        "updated_at = ? WHERE id = ?",
        {trim(*pathology), trim(*text), opt_json(*physician), now, id});
    if (!ok) return error_response(ok.error());
  }
  // The write record carries the full study list: null or absent means none.
  auto cleared = db.exec("DELETE FROM macro_studies WHERE macro_id = ?", {id});
  if (!cleared) return error_response(cleared.error());
  for (int64_t study : study_ids) {
    auto ok = db.exec("INSERT OR IGNORE INTO macro_studies(macro_id, study_id) VALUES (?, ?)",
                      {id, study});
    if (!ok) return error_response(ok.error());
  }
  auto row = db.one("SELECT * FROM macros WHERE id = ?", {id});
  if (!row) return error_response(row.error());
  auto detail = macro_detail(db, *row);
  if (!detail) return error_response(detail.error());
  return create ? Response::created(*detail) : Response::ok(*detail);
}

Response create_macro(Request& r, AppContext& c) {
  return write_macro(r, c, true);
}
Response update_macro(Request& r, AppContext& c) {
  return write_macro(r, c, false);
}

Response set_macro_active(Request& request, AppContext& ctx, bool active) {
  auto row = readable_macro(ctx.db(), request.caller.uid, request.ids[0], true);
  if (!row) return error_response(row.error());
  auto ok = ctx.db().exec("UPDATE macros SET is_active = ?, updated_at = ? WHERE id = ?",
                          {active, iso_utc_ms(now_ms()), request.ids[0]});
  if (!ok) return error_response(ok.error());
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

// ---- Physicians ----------------------------------------------------------------------------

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
  std::string where = "WHERE p.user_id = ?";
  Params params{request.caller.uid};
  if (*active) {
    where += " AND p.is_active = ?";
    params.push_back(**active);
  }
  Db& db = ctx.db();
  auto total = db.one("SELECT COUNT(*) AS n FROM physicians p " + where, params);
  if (!total) return error_response(total.error());
  Params page_params = params;
  page_params.push_back(page->page_size);
  page_params.push_back(page->offset());
  auto rows = db.query(std::string(kPhysicianItem) + where +
                           " ORDER BY p.updated_at DESC, p.id DESC LIMIT ? OFFSET ?",
                       page_params);
  if (!rows) return error_response(rows.error());
  for (auto& row : *rows) row["is_active"] = flag(row["is_active"]);
  return Response::ok({{"physicians", *rows},
                       {"pagination", pagination_json(*page, (*total)["n"].get<int64_t>())}});
}

Response all_physicians(Request& request, AppContext& ctx) {
  auto rows = ctx.db().query(
      std::string(kPhysicianItem) +
          "WHERE p.user_id = ? AND p.is_active = 1 ORDER BY p.name COLLATE NOCASE, p.id",
      {request.caller.uid});
  if (!rows) return error_response(rows.error());
  for (auto& row : *rows) row["is_active"] = flag(row["is_active"]);
  return Response::ok(*rows);
}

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
  if (!create) {
    auto existing = physician_detail(db, uid, request.ids[0]);
    if (!existing) return error_response(existing.error());
  }
  auto name = req_string(*body, "name", true, 200);
  auto sub = opt_string(*body, "sub_specialty", 200);
  auto notes_text = opt_string(*body, "general_notes", 10'000);
  if (!name) return error_response(name.error());
  if (!sub) return error_response(sub.error());
  if (!notes_text) return error_response(notes_text.error());
  // study_notes: a list replaces the notes; null or absent leaves them (none on create).
  std::optional<std::vector<std::pair<int64_t, std::string>>> notes;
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
  auto ok = ctx.db().exec("DELETE FROM physicians WHERE id = ?", {request.ids[0]});
  if (!ok) return error_response(ok.error());
  return Response::no_content();
}

}  // namespace

void add_library_routes(Router& router) {
  router.add("GET", "/api/v2/studies", list_studies);
  router.add("GET", "/api/v2/templates", list_templates);
  router.add("POST", "/api/v2/templates", create_template);
  router.add("GET", "/api/v2/templates/system", list_system_templates);
  router.add("GET", "/api/v2/templates/{id}", get_template);
  router.add("PUT", "/api/v2/templates/{id}", update_template);
  router.add("DELETE", "/api/v2/templates/{id}", delete_template);
  router.add("POST", "/api/v2/template-submissions/paste", paste_submission);
  router.add("POST", "/api/v2/template-submissions/upload", upload_submission);
  router.add("GET", "/api/v2/macros", list_macros);
  router.add("POST", "/api/v2/macros", create_macro);
  router.add("GET", "/api/v2/macros/system", list_system_macros);
  router.add("GET", "/api/v2/macros/{id}", get_macro);
  router.add("PUT", "/api/v2/macros/{id}", update_macro);
  router.add("PATCH", "/api/v2/macros/{id}/activate", activate_macro);
  router.add("PATCH", "/api/v2/macros/{id}/deactivate", deactivate_macro);
  router.add("GET", "/api/v2/physicians", list_physicians);
  router.add("POST", "/api/v2/physicians", create_physician);
  router.add("GET", "/api/v2/physicians/all", all_physicians);
  router.add("GET", "/api/v2/physicians/{id}", get_physician);
  router.add("PUT", "/api/v2/physicians/{id}", update_physician);
  router.add("DELETE", "/api/v2/physicians/{id}", delete_physician);
}

}  // namespace qf
