// Floating-panel actions that the global hot keys trigger. Neither reports errors: each does what
// it can and emits its event.
#pragma once

#include "bridge/command_table.h"

namespace qf {

// The panel-toggle hot key: expand a hidden or collapsed panel, collapse an expanded one, or ask
// the page to leave report mode.
void toggle_floater_action(ShellServices& services);

// The open-floater hot key (F9): expand the panel if it exists; never creates it.
void open_and_expand_floater(ShellServices& services);

}  // namespace qf
