// Watches the Option keys of every application: a clean tap and Option+C become page events.
#pragma once

#include "base/result.h"
#include "bridge/command_table.h"

namespace qf {

// Installs the key monitors that drive "floater-option-tap" and "floater-generate".
Outcome install_ptt_monitor(ShellServices& services);

}  // namespace qf
