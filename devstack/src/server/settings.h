// Service settings from flags, then environment variables, then defaults.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace qf {

struct ServiceSettings {
  std::string data_dir;
  int backend_port = 8003;
  int collector_port = 8010;
  std::string base_path = "/agentic";
  std::string project_id = "demo-quorix-flow";
  bool auth_emulator = false;
  int event_delay_ms = 40;  // between streamed events
  bool test_hooks = false;  // lets tests set the pace and a failure per request
  std::vector<std::string> cors_origins = {"qf://app", "http://localhost:5173",
                                           "http://127.0.0.1:5173"};
};

// Flags: --data-dir, --backend-port, --collector-port, --project-id, --auth-emulator,
// --cors-origins (comma-separated). Environment: QF_DEVSTACK_DATA, QF_DEVSTACK_BACKEND_PORT,
// QF_DEVSTACK_COLLECTOR_PORT, QF_DEVSTACK_PROJECT_ID, QF_DEVSTACK_AUTH_EMULATOR (1/true),
// QF_DEVSTACK_CORS_ORIGINS, --event-delay-ms QF_DEVSTACK_EVENT_DELAY_MS, --test-hooks
// QF_DEVSTACK_TEST_HOOKS (1/true).
Result<ServiceSettings> read_settings(int argc, char** argv);

}  // namespace qf
