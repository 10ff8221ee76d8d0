// The floating panel's commands: creating and showing the `floater` window, its three sizes and
// keeping it above other windows.
#pragma once

#include <string>

#include "base/result.h"
#include "bridge/command_table.h"

namespace qf {

// The floating panel's window label and the UI route it shows.
inline constexpr const char* FLOATER_LABEL = "floater";
inline constexpr const char* FLOATER_ROUTE = "/floater";

// Adds open_floater_window, hide_floater, toggle_floater, set_floater_report_mode,
// resize_floater_to_content and set_window_always_on_top.
void register_floater_commands(CommandTable& table);

// The body of open_floater_window; runs on the main thread.
Result<Json> open_floater_window_impl(ShellServices& services, bool expand);

// How a conversion error is written to the diagnostics stream: its kind and its quoted text.
std::string debug_form(const Error& error);

}  // namespace qf
