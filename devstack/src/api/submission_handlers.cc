// Template submissions: sample reports, pasted or uploaded, from which templates are derived.
#include "api/common.h"
#include "api/input.h"
#include "api/library_common.h"
#include "core/template_derive.h"
#include "core/text.h"
#include "core/time_util.h"
#include "extract/sample_text.h"

namespace qf {

namespace {

// The study a derived template is for: the study named by the sample's title (modality and
// most shared words), else the catalogue's "Unspecified study".
Result<int64_t> study_for_title(Db& db, const std::string& title) {
  // A title with no modality goes straight to the fallback study.
  std::string modality = modality_of_title(title);
  if (!modality.empty()) {
    auto rows = db.query("SELECT id, study_name FROM studies WHERE modality = ?", {modality});
    if (!rows) return rows.error();
    // best_score starts at 0, so a study needs at least one shared word; on a tie the earlier row
    // stays.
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
        // One-letter words are ignored. Title "CT Chest with contrast" against "CT CHEST" scores
        // 2, for CT and CHEST.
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
  // Without an OTHER study there is no fallback, and the answer is a 500 error.
  if (other->is_null()) return Error{500, "The study catalogue has no fallback study"};
  return (*other)["id"].get<int64_t>();
}

Result<nlohmann::json> submit_sample(Db& db, const std::string& uid, const std::string& source,
                                     const std::string& file_name, const std::string& text) {
  auto derived = derive_template(text);
  if (!derived) {
    Error e = derived.error();
    // The file name is prefixed so an upload's refusal says which file failed.
    if (!file_name.empty()) e.detail = file_name + ": " + e.detail;
    return e;
  }
  auto study = study_for_title(db, derived->title);
  if (!study) return study.error();
  // Name order: derived title, else the file name, else "Pasted template".
  std::string name =
      derived->title.empty() ? (file_name.empty() ? "Pasted template" : file_name) : derived->title;
  if (derived->title.empty() && !file_name.empty()) {
    // Only the last extension is cut: "knee.mri.txt" gives "knee.mri". A name starting with its
    // only dot, like ".txt", stays whole.
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
  }
  nlohmann::json structure = derived_structure(*derived, name);
  const std::string now = iso_utc_ms(now_ms());
  auto ok = db.exec(
      "INSERT INTO templates(user_id, name, study_fk, structure, description, created_at, "
      "updated_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {uid, name, *study, structure.dump(), "Derived from a sample report", now, now});
  if (!ok) return ok.error();
  // Read before the next insert, which would change last_insert_id; the submission row points at
  // this template.
  int64_t template_id = db.last_insert_id();
  ok = db.exec(
      "INSERT INTO template_submissions(user_id, source, file_name, sample_text, template_id, "
      "created_at) "
      "VALUES (?, ?, ?, ?, ?, ?)",
      {uid, source, file_name.empty() ? nlohmann::json(nullptr) : nlohmann::json(file_name), text,
       template_id, now});
  if (!ok) return ok.error();
  // submission_id is read straight after the submission insert, before any other statement.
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
  // The text field is required, and 200'000 is the limit given to req_string.
  auto text = req_string(*body, "text", true, 200'000);
  if (!text) return error_response(text.error());
  auto result = submit_sample(ctx.db(), request.caller.uid, "paste", "", *text);
  if (!result) return error_response(result.error());
  // One result wrapped in a list, the same shape an upload answers with.
  return Response::created({{"submissions", nlohmann::json::array({*result})}});
}

nlohmann::json refused(const std::string& file_name, const std::string& detail) {
  // Same keys as a derived entry, with nulls and an empty section list, so every entry has one
  // shape.
  return nlohmann::json{{"submission_id", nullptr}, {"file_name", file_name},
                        {"status", "refused"},      {"detail", detail},
                        {"template_id", nullptr},   {"template_name", nullptr},
                        {"study_fk", nullptr},      {"sections", nlohmann::json::array()}};
}

// Every file is read on its own: one that cannot be read is refused with the reason, and the
// others still become templates. The answer has one entry per file, in upload order.
Response upload_submission(Request& request, AppContext& ctx) {
  if (!request.files)
    return Response::error(415, "Upload as multipart/form-data with the field 'files'");
  std::vector<const UploadedFile*> files;
  for (const auto& f : *request.files)
    if (f.field == "files") files.push_back(&f);
  if (files.empty()) return Response::error(422, "No files in the form field 'files'");
  if (files.size() > 20) return Response::error(422, "At most 20 files per upload");
  nlohmann::json results = nlohmann::json::array();
  std::string refusals;
  bool any_derived = false, only_unsupported = true;
  for (const UploadedFile* f : files) {
    // The name is shown back in JSON, which must be UTF-8 whatever the client sent.
    auto decoded_name = decode_plain_text(f->filename);
    // A name that cannot be decoded or is blank becomes "file".
    std::string name = decoded_name && !trim(*decoded_name).empty() ? *decoded_name : "file";
    Result<nlohmann::json> result = Error{500, "not read"};
    if (auto text = sample_text(name, f->data, ctx.settings().extract); text) {
      result = submit_sample(ctx.db(), request.caller.uid, "upload", name, *text);
    } else {
      // Extraction errors keep their status and gain the file name.
      result = Error{text.error().status, name + ": " + text.error().detail};
    }
    // A storage failure fails the request (and rolls it back); a file's own fault does not.
    if (!result && result.error().status >= 500) return error_response(result.error());
    if (result) {
      any_derived = true;
      results.push_back(*result);
      continue;
    }
    // 415 stays only while every refused file was 415: an unsupported file beside an empty one
    // gives 422.
    only_unsupported = only_unsupported && result.error().status == 415;
    refusals += (refusals.empty() ? "" : "; ") + result.error().detail;
    results.push_back(refused(name, result.error().detail));
  }
  if (!any_derived) {
    // Reached only when no file gave a template. Every file's reason is listed in upload order,
    // joined with "; ".
    return Response::error(only_unsupported ? 415 : 422,
                           "No template could be derived from the upload: " + refusals);
  }
  return Response::created({{"submissions", results}});
}

}  // namespace

void add_submission_routes(Router& router) {
  // Neither route passes roles or needs_auth, so each takes the defaults: signed-in callers of any
  // role.
  router.add("POST", "/api/v2/template-submissions/paste", paste_submission);
  router.add("POST", "/api/v2/template-submissions/upload", upload_submission);
}

}  // namespace qf
