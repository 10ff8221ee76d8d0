/*
 * Gathers every feature area's command registrations in one function, which build_command_table
 * calls after the app and core commands; the deployment command is handed the process environment.
 */
#include "app/commands.h"
#include "app/deployment_overrides.h"
#include "floater/commands.h"
#include "hotkeys/shortcuts.h"
#include "option_monitor/option_monitor.h"
#include "permissions/permissions.h"
#include "sse/stream_command.h"

namespace qf {

void register_feature_commands(CommandTable& table) {
  // Each feature area registers its commands here.
  register_floater_commands(table);
  register_sse_commands(table);
  register_hotkey_commands(table);
  register_option_monitor_commands(table);
  register_permission_commands(table);
  register_deployment_commands(table, process_environment());
  (void)table;
}

}  // namespace qf
