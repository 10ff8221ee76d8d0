// Once the program has decided to end, it ends: closing the windows and tearing down the web
// engine normally takes moments, but a library that hangs in its own teardown (a media pipeline
// stopping, for one) must not leave a process behind that still holds the global hot keys.
#pragma once

#include <chrono>

namespace qf {

// How long the teardown may take before the process is ended without it.
inline constexpr std::chrono::milliseconds kExitGrace{5000};

// Starts the deadline; only the first call counts. If the process is still running `grace` later,
// a line goes to standard error and the process ends at once with `code` (no further teardown).
void arm_exit_deadline(int code, std::chrono::milliseconds grace = kExitGrace);

}  // namespace qf
