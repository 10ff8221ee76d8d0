/*
 * Wraps one SQLite connection. open configures it; prepare finds or compiles a statement and binds
 * JSON parameters; query, one and exec step that statement and turn its rows into JSON objects.
 * Statements are kept in cache_ by their SQL text for the connection's lifetime and finalised only
 * in the destructor, so each call resets and rebinds a shared statement. Failures become Error
 * values with code 500 built from SQLite's message, and begin, commit and rollback run plain
 * transaction statements on the same connection.
 */
#include "store/db.h"

#include <sqlite3.h>

namespace qf {

Result<std::unique_ptr<Db>> Db::open(const std::string& path) {
  sqlite3* handle = nullptr;
  int rc =
      sqlite3_open_v2(path.c_str(), &handle,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    // A failed sqlite3_open_v2 may still have allocated a handle, which holds the detailed message
    // and must be closed; sqlite3_close accepts a null handle.
    std::string message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
    sqlite3_close(handle);
    return Error{500, "cannot open database " + path + ": " + message};
  }
  // From here the Db owns the handle, so the early return below closes it through the destructor.
  std::unique_ptr<Db> db(new Db(handle));
  // Waits up to 5000 ms on a locked database before a statement fails as busy.
  sqlite3_busy_timeout(handle, 5000);
  auto pragmas = db->exec_script(
      "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA synchronous=NORMAL;");
  if (!pragmas) return pragmas.error();
  return db;
}

Db::~Db() {
  for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
  sqlite3_close(handle_);
}

Error Db::failure(const std::string& what) const {
  return Error{500, "Database error (" + what + "): " + sqlite3_errmsg(handle_)};
}

Result<sqlite3_stmt*> Db::prepare(const std::string& sql, const Params& params) {
  sqlite3_stmt* stmt = nullptr;
  auto it = cache_.find(sql);
  if (it != cache_.end()) {
    stmt = it->second;
    // A cached statement must be reset and its old bindings cleared before reuse, so values from a
    // previous call cannot carry into this one when fewer parameters are passed.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
  } else {
    if (sqlite3_prepare_v2(handle_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      return failure("prepare");
    }
    cache_.emplace(sql, stmt);
  }
  for (size_t i = 0; i < params.size(); ++i) {
    const auto& value = params[i];
    // SQLite parameter indexes start at 1: params[0] binds to the first "?".
    int index = static_cast<int>(i) + 1;
    int rc = SQLITE_OK;
    if (value.is_null()) {
      rc = sqlite3_bind_null(stmt, index);
    } else if (value.is_boolean()) {
      rc = sqlite3_bind_int(stmt, index, value.get<bool>() ? 1 : 0);
    } else if (value.is_number_integer()) {
      rc = sqlite3_bind_int64(stmt, index, value.get<int64_t>());
    } else if (value.is_number()) {
      rc = sqlite3_bind_double(stmt, index, value.get<double>());
    } else if (value.is_string()) {
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    } else {
      // Arrays and objects are stored as their JSON text; SQLITE_TRANSIENT makes SQLite copy the
      // bytes, which this branch needs because text is destroyed at its end.
      std::string text = value.dump();
      rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) return failure("bind");
  }
  return stmt;
}

Result<Rows> Db::query(const std::string& sql, const Params& params) {
  auto prepared = prepare(sql, params);
  if (!prepared) return prepared.error();
  sqlite3_stmt* stmt = *prepared;
  Rows rows;
  int columns = sqlite3_column_count(stmt);
  while (true) {
    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) {
      Error error = failure("step");
      // The statement is reset before returning so the cached statement is not left mid-execution
      // for its next user.
      sqlite3_reset(stmt);
      return error;
    }
    nlohmann::json row = nlohmann::json::object();
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(stmt, c);
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          row[name] = static_cast<int64_t>(sqlite3_column_int64(stmt, c));
          break;
        case SQLITE_FLOAT:
          row[name] = sqlite3_column_double(stmt, c);
          break;
        case SQLITE_TEXT:
          row[name] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
          break;
        case SQLITE_NULL:
          row[name] = nullptr;
          break;
        default:
          // A blob comes back as a string of its raw bytes.
          row[name] = std::string(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, c)),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_reset(stmt);
  return rows;
}

Result<nlohmann::json> Db::one(const std::string& sql, const Params& params) {
  auto rows = query(sql, params);
  if (!rows) return rows.error();
  // No row gives a JSON null, not an error, so callers test is_null().
  if (rows->empty()) return nlohmann::json(nullptr);
  return std::move(rows->front());
}

Result<int64_t> Db::exec(const std::string& sql, const Params& params) {
  auto rows = query(sql, params);
  if (!rows) return rows.error();
  // sqlite3_changes counts the rows changed by the latest INSERT, UPDATE or DELETE on this
  // connection; for other statements it still reports that earlier count.
  return static_cast<int64_t>(sqlite3_changes(handle_));
}

Result<bool> Db::exec_script(const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : "unknown";
    sqlite3_free(message);
    return Error{500, "Database error (script): " + text};
  }
  return true;
}

int64_t Db::last_insert_id() const {
  return sqlite3_last_insert_rowid(handle_);
}

Result<bool> Db::begin() {
  // IMMEDIATE takes the write lock at once, so a conflict shows up at begin, after the busy
  // timeout, and not at the first write.
  return exec_script("BEGIN IMMEDIATE");
}
Result<bool> Db::commit() {
  return exec_script("COMMIT");
}
void Db::rollback() {
  // Rolls back only when a transaction is open, so a call after a failed BEGIN or after COMMIT
  // does nothing; a failing ROLLBACK is ignored.
  if (!sqlite3_get_autocommit(handle_))
    sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
}

}  // namespace qf
