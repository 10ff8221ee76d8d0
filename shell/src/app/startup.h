// The start-up hook and the window-event handler.
#pragma once

#include <iosfwd>
#include <string>

#include "bridge/command_table.h"

namespace qf {

// Runs once on the main thread after the main window exists. Every step's failure is written to
// the services' error stream and the next step still runs.
void run_startup_hook(ShellServices& services);

enum class WindowEvent { kCloseRequested, kDestroyed, kFocused, kMoved, kResized };

// Called for every event of every window. Closing `main` closes the floating panel and ends the
// application with status 0.
void handle_window_event(const std::string& label, WindowEvent event, ShellServices& services);

}  // namespace qf
