// Helpers shared by the library's handler files, and the library's route table.
#include "api/library_common.h"

#include "api/common.h"

namespace qf {

// Returns the contained string as a JSON string, or JSON null when the optional is empty.
nlohmann::json opt_json(const std::optional<std::string>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}
// Same as the string overload, for integer ids: an empty optional becomes JSON null.
nlohmann::json opt_json(const std::optional<int64_t>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

// Database errors from study_json pass through unchanged; only a null result, meaning no such
// study, becomes the 422.
Result<bool> check_study(Db& db, int64_t id) {
  auto study = study_json(db, id);
  if (!study) return study.error();
  if (study->is_null()) return Error{422, "Study " + std::to_string(id) + " does not exist"};
  return true;
}

Result<bool> check_physician(Db& db, const std::string& uid, const std::optional<int64_t>& id) {
  // An absent id is accepted without touching the database, so optional physician fields always
  // pass.
  if (!id) return true;
  // Matching on user_id as well means another user's physician id fails exactly like an id that
  // does not exist.
  auto row = db.one("SELECT id FROM physicians WHERE id = ? AND user_id = ?", {*id, uid});
  if (!row) return row.error();
  if (row->is_null())
    return Error{422, "Referring physician " + std::to_string(*id) + " does not exist"};
  return true;
}

std::string like_contains(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    // The backslash itself is escaped too. For example, "50%_off" becomes "%50\%\_off%", so '%'
    // and '_' match only themselves.
    if (c == '%' || c == '_' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return "%" + escaped + "%";
}

void add_library_routes(Router& router) {
  // Order matters only for readability: literal segments never match an "{id}" capture.
  add_template_routes(router);
  add_submission_routes(router);
  add_macro_routes(router);
  add_physician_routes(router);
}

}  // namespace qf
