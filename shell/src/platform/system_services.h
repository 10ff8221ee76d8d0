// Operating-system queries and actions that are not about windows.
#pragma once

#include <string>
#include <vector>

#include "base/result.h"

namespace qf {

// Starts external programs without waiting for them.
class Opener {
 public:
  virtual ~Opener() = default;
  // Starts `argv` detached; fails only when the program cannot be started.
  virtual Outcome spawn_detached(const std::vector<std::string>& argv) = 0;
  // Whether `program` can be found on the search path.
  virtual bool program_installed(const std::string& program) const = 0;
};

// Answers what the desktop session allows the shell to observe and capture.
class PermissionProbe {
 public:
  virtual ~PermissionProbe() = default;
  // True when the session lets the shell see other applications' keys (an X11 session).
  virtual bool can_observe_global_keys() const = 0;
  // Number of audio capture sources the system offers, or an error when it cannot be read.
  // May block briefly; called off the main thread.
  virtual Result<int> audio_capture_sources() const = 0;
};

}  // namespace qf
