// The shell's own commands that belong to no feature area, and the capability-checked core
// operations of the window shell.
#pragma once

#include "app/config.h"
#include "bridge/command_table.h"

namespace qf {

// The payload of "open-report-with-validation".
struct OpenReportPayload {
  std::int32_t report_id = 0;
  bool open_validation = false;
  Json to_json() const;
};

// The greeting `greet` answers with.
std::string greeting_for(const std::string& name);

// Adds greet, log_to_terminal, restart_app and open_main_window_with_report.
void register_app_commands(CommandTable& table);

// Adds the core operations (events, window queries, dragging, application information).
void register_core_operations(CommandTable& table, const ShellConfig& config);

// Adds the commands of the feature areas (floating panel, hot keys, permissions, streaming).
// Each area adds its registration call in app/feature_commands.cpp.
void register_feature_commands(CommandTable& table);

// Adds every command of the shell: the ones above and those of each feature area.
CommandTable build_command_table(const ShellConfig& config);

}  // namespace qf
