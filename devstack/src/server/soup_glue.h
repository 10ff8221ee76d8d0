// Serves an App over libsoup: one server for the backend, one for the collector.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "api/app.h"
#include "core/result.h"

namespace qf {

struct ServeOptions {
  int backend_port;
  int collector_port;
  std::string base_path;
  std::vector<std::string> cors_origins;
};

// Listens on 127.0.0.1 and runs the GLib main loop until SIGINT or SIGTERM.
Result<bool> serve(App& app, const ServeOptions& options);

}  // namespace qf
