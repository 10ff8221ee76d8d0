// qf-devstack: the local backend and usage-event collector of Quorix Flow.
#include <glib.h>
#include <glib/gstdio.h>

#include <cstdio>

#include "api/app.h"
#include "server/settings.h"
#include "server/soup_glue.h"

int main(int argc, char** argv) {
  // Settings come from QF_DEVSTACK_* variables and flags; invalid settings exit with 2, while
  // startup failures below exit with 1.
  auto settings = qf::read_settings(argc, argv);
  if (!settings) {
    std::fprintf(stderr, "qf-devstack: %s\n", settings.error().detail.c_str());
    return 2;
  }
  // Mode 0700 keeps the data directory, including the database, to its owner.
  if (g_mkdir_with_parents(settings->data_dir.c_str(), 0700) != 0) {
    std::fprintf(stderr, "qf-devstack: cannot create data directory %s\n",
                 settings->data_dir.c_str());
    return 1;
  }
  qf::AppSettings app_settings;
  app_settings.token.project_id = settings->project_id;
  // Unsigned identity tokens are accepted only when the auth emulator is enabled, and the warning
  // below announces it.
  app_settings.token.allow_unsigned = settings->auth_emulator;
  app_settings.event_delay_ms = settings->event_delay_ms;
  app_settings.test_hooks = settings->test_hooks;
  // The SQLite database lives inside the data directory.
  auto app = qf::App::create(settings->data_dir + "/devstack.sqlite3", app_settings);
  if (!app) {
    std::fprintf(stderr, "qf-devstack: %s\n", app.error().detail.c_str());
    return 1;
  }
  if (settings->auth_emulator) {
    std::fprintf(stderr, "devstack: accepting unsigned identity-emulator tokens for project %s\n",
                 settings->project_id.c_str());
  }
  qf::ServeOptions options{settings->backend_port, settings->collector_port, settings->base_path,
                           settings->cors_origins};
  // A serving error exits with 1; otherwise main returns 0 once serve returns.
  auto served = qf::serve(**app, options);
  if (!served) {
    std::fprintf(stderr, "qf-devstack: %s\n", served.error().detail.c_str());
    return 1;
  }
  return 0;
}
