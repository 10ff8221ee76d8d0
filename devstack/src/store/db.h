// SQLite connection with cached, parameterised statements. Values travel as JSON scalars.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qf {

using Params = std::vector<nlohmann::json>;
using Rows = std::vector<nlohmann::json>;

class Db {
 public:
  // Opens (creating) the file with WAL, foreign keys and a busy timeout.
  static Result<std::unique_ptr<Db>> open(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Each row is an object keyed by column name; booleans are bound as 0/1.
  Result<Rows> query(const std::string& sql, const Params& params = {});
  // The first row, or a null JSON value when there is none.
  Result<nlohmann::json> one(const std::string& sql, const Params& params = {});
  // Runs a statement; answers the number of changed rows.
  Result<int64_t> exec(const std::string& sql, const Params& params = {});
  // Runs several statements without parameters (schema scripts).
  Result<bool> exec_script(const std::string& sql);
  int64_t last_insert_id() const;

  Result<bool> begin();
  Result<bool> commit();
  void rollback();

 private:
  explicit Db(sqlite3* handle) : handle_(handle) {}
  Result<sqlite3_stmt*> prepare(const std::string& sql, const Params& params);
  Error failure(const std::string& what) const;

  sqlite3* handle_;
  std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// Applies the versioned schema migrations that the file has not seen yet.
Result<int> migrate(Db& db);

// Inserts the studies, system templates and system macros once (idempotent).
Result<bool> seed(Db& db);

}  // namespace qf
