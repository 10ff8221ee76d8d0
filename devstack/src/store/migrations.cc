// Versioned schema. A migration is never edited once released; changes come as new entries.
#include <vector>

#include "store/db.h"

namespace qf {

namespace {

// Position defines version: the entry at index n - 1 is version n, and that number is what
// schema_migrations records, so inserting or removing an entry would renumber every later one
// against databases already migrated.
const std::vector<const char*>& migrations() {
  // Each entry is a multi-statement script run through exec_script, without parameters. In version
  // 1, ON DELETE CASCADE removes a physician's study notes, a macro's study links and a report's
  // versions and validation along with their parent. SET NULL detaches templates and macros from a
  // deleted physician. These actions take effect only because open turns foreign_keys on.
  static const std::vector<const char*> list = {
      // 1: users, the study catalogue and the report library.
      R"sql(
CREATE TABLE users (
  firebase_uid TEXT PRIMARY KEY,
  name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  specialization TEXT,
  region TEXT,
  role TEXT NOT NULL DEFAULT 'radiologist',
  preferences TEXT NOT NULL DEFAULT '{}',
  created_at TEXT NOT NULL,
  last_login TEXT
);
CREATE TABLE studies (
  id INTEGER PRIMARY KEY,
  study_name TEXT NOT NULL,
  modality TEXT NOT NULL,
  UNIQUE (study_name, modality)
);
CREATE TABLE physicians (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(firebase_uid),
  name TEXT NOT NULL,
  sub_specialty TEXT,
  general_notes TEXT,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX physicians_user ON physicians(user_id, updated_at);
CREATE TABLE physician_study_notes (
  id INTEGER PRIMARY KEY,
  physician_id INTEGER NOT NULL REFERENCES physicians(id) ON DELETE CASCADE,
  study_fk INTEGER NOT NULL REFERENCES studies(id),
  note TEXT NOT NULL
);
CREATE TABLE templates (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  study_fk INTEGER NOT NULL REFERENCES studies(id),
  referring_physician_fk INTEGER REFERENCES physicians(id) ON DELETE SET NULL,
  structure TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  protocol TEXT,
  is_default INTEGER NOT NULL DEFAULT 0,
  is_system_template INTEGER NOT NULL DEFAULT 0,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX templates_owner ON templates(is_system_template, user_id, is_active, created_at);
CREATE TABLE macros (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  pathology TEXT NOT NULL,
  standard_description TEXT NOT NULL,
  is_system_macro INTEGER NOT NULL DEFAULT 0,
  referring_physician_fk INTEGER REFERENCES physicians(id) ON DELETE SET NULL,
  is_active INTEGER NOT NULL DEFAULT 1,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX macros_owner ON macros(is_system_macro, user_id, is_active, updated_at);
CREATE TABLE macro_studies (
  macro_id INTEGER NOT NULL REFERENCES macros(id) ON DELETE CASCADE,
  study_id INTEGER NOT NULL REFERENCES studies(id),
  PRIMARY KEY (macro_id, study_id)
);
CREATE TABLE reports (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(firebase_uid),
  title TEXT,
  transcript TEXT NOT NULL DEFAULT '',
  age REAL,
  gender TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL
);
CREATE INDEX reports_user ON reports(user_id, created_at);
CREATE TABLE report_versions (
  id INTEGER PRIMARY KEY,
  report_id INTEGER NOT NULL REFERENCES reports(id) ON DELETE CASCADE,
  version_number INTEGER NOT NULL,
  version_label TEXT,
  template_id INTEGER REFERENCES templates(id) ON DELETE SET NULL,
  restructure_report TEXT,
  findings TEXT,
  diagnosis_tags TEXT,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  UNIQUE (report_id, version_number)
);
CREATE TABLE validations (
  report_id INTEGER PRIMARY KEY REFERENCES reports(id) ON DELETE CASCADE,
  version_id INTEGER NOT NULL,
  agent_outputs TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE TABLE template_submissions (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(firebase_uid),
  source TEXT NOT NULL,
  file_name TEXT,
  sample_text TEXT NOT NULL,
  template_id INTEGER REFERENCES templates(id) ON DELETE SET NULL,
  created_at TEXT NOT NULL
);
)sql",
      // 2: QC reviews with their audit trail.
      R"sql(
CREATE TABLE qc_reviews (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(firebase_uid),
  request_id TEXT,
  patient_info TEXT NOT NULL,
  source_report TEXT NOT NULL,
  original_source_report TEXT NOT NULL,
  edit_dictation TEXT NOT NULL,
  edited_report TEXT NOT NULL,
  edited_sections TEXT NOT NULL,
  rejected_sections TEXT NOT NULL,
  iterations TEXT NOT NULL,
  diagnosis_tags TEXT,
  change_type TEXT,
  execution_path TEXT,
  critic_passed INTEGER NOT NULL,
  critic_issues TEXT NOT NULL,
  escalated_to_full INTEGER NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX qc_reviews_user ON qc_reviews(user_id, created_at);
CREATE TABLE qc_audit_events (
  id INTEGER PRIMARY KEY,
  review_id TEXT NOT NULL REFERENCES qc_reviews(id) ON DELETE CASCADE,
  action TEXT NOT NULL,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL
);
)sql",
      // 3: the usage-event collector.
      R"sql(
CREATE TABLE usage_events (
  id INTEGER PRIMARY KEY,
  received_at TEXT NOT NULL,
  channel TEXT NOT NULL,
  user_id TEXT NOT NULL,
  report_id INTEGER,
  session_id TEXT NOT NULL,
  study_type TEXT,
  event_type TEXT NOT NULL,
  phase TEXT NOT NULL,
  payload TEXT NOT NULL,
  timestamp TEXT,
  pipeline_version TEXT
);
CREATE INDEX usage_events_type ON usage_events(event_type, id);
CREATE TABLE edit_events (
  id INTEGER PRIMARY KEY,
  received_at TEXT NOT NULL,
  report_id INTEGER,
  user_id TEXT NOT NULL,
  session_id TEXT NOT NULL,
  study_type TEXT,
  previous_text TEXT NOT NULL,
  current_text TEXT NOT NULL,
  edit_source TEXT NOT NULL
);
)sql",
  };
  return list;
}

}  // namespace

// Brings the database from its recorded version up to the number of entries, one transaction per
// migration, and returns how many it applied, which is 0 when the database is already current.
Result<int> migrate(Db& db) {
  // The tracking table is created outside any transaction and has no version entry of its own;
  // applied_at is filled by its default.
  auto created = db.exec_script(
      "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
      "applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)");
  if (!created) return created.error();
  // COALESCE turns MAX over an empty table, which is NULL, into 0, so a fresh database starts at
  // migration 1.
  auto current = db.one("SELECT COALESCE(MAX(version), 0) AS v FROM schema_migrations");
  if (!current) return current.error();
  int version = static_cast<int>((*current)["v"].get<int64_t>());
  int applied = 0;
  // For example, a recorded version 1 with three entries runs migrations 2 and 3 and returns 2; a
  // recorded version above the list size runs nothing.
  for (int next = version + 1; next <= static_cast<int>(migrations().size()); ++next) {
    if (auto ok = db.begin(); !ok) return ok.error();
    auto step = db.exec_script(migrations()[next - 1]);
    if (step) {
      // The version row goes in within the same transaction as the schema change, so both land or
      // neither does; a failed insert is folded into step so it shares the rollback path.
      auto mark = db.exec("INSERT INTO schema_migrations(version) VALUES (?)", {next});
      if (!mark) step = mark.error();
    }
    if (!step) {
      // Only the failing migration is rolled back; migrations committed earlier in this call stay
      // applied.
      db.rollback();
      return Error{500, "migration " + std::to_string(next) + " failed: " + step.error().detail};
    }
    if (auto ok = db.commit(); !ok) return ok.error();
    ++applied;
  }
  return applied;
}

}  // namespace qf
