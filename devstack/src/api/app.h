// The service's request handling over storage: authentication, roles, one transaction per
// request, JSON errors. Knows nothing about the HTTP library.
#pragma once

#include <memory>
#include <string>

#include "api/http.h"
#include "api/router.h"
#include "core/result.h"
#include "core/token.h"
#include "extract/sample_text.h"
#include "store/db.h"

namespace qf {

struct AppSettings {
  TokenPolicy token;
  size_t max_json_body = 1 << 20;    // 1 MiB
  size_t max_upload_body = 8 << 20;  // 8 MiB for multipart uploads
  ExtractSettings extract;           // reading uploaded sample reports
  int event_delay_ms = 40;           // between the events of a streamed answer
  bool test_hooks = false;           // honour the X-QF-Event-Delay-Ms and X-QF-Fail-After headers
};

class AppContext {
 public:
  AppContext(Db& db, AppSettings settings) : db_(db), settings_(std::move(settings)) {}
  Db& db() { return db_; }
  const AppSettings& settings() const { return settings_; }

 private:
  Db& db_;
  AppSettings settings_;
};

class App {
 public:
  // Opens the database in `data_dir`, migrates and seeds it.
  static Result<std::unique_ptr<App>> create(const std::string& database_path,
                                             AppSettings settings);
  // Backend requests (paths below the base path) and collector requests.
  Response handle_backend(Request& request);
  Response handle_collector(Request& request);

 private:
  App(std::unique_ptr<Db> db, AppSettings settings);
  Response dispatch(Router& router, Request& request, bool authenticate);
  Result<Caller> authenticate(const Request& request);

  std::unique_ptr<Db> db_;
  AppContext context_;
  Router backend_;
  Router collector_;
};

// Route tables of each area.
void add_auth_routes(Router& router);
void add_report_routes(Router& router);
void add_library_routes(Router& router);
void add_insight_routes(Router& router);
void add_qc_routes(Router& router);
void add_stream_routes(Router& router);
void add_collector_routes(Router& router);

}  // namespace qf
