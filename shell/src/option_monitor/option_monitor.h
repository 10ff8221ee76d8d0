// Watches the Option keys of every application: a clean tap and Option+C become page events.
#pragma once

#include "base/result.h"
#include "bridge/command_table.h"
#include "platform/key_monitor.h"

namespace qf {

// Which Option keys are held. Each key is reported on its own, while the Option state is one
// flag: it stays set until the last of the two keys is released.
struct OptionKeys {
  bool left = false;
  bool right = false;
  bool any() const { return left || right; }
};

// The Option-state change handler: `key` changed and `option_held` says whether any Option key
// is held now. Emits "floater-option-tap" when the last Option key is released after a clean tap.
void emit_ptt_event(MonitoredKey key, bool option_held, ShellServices& services);

// The key-press handler: a press while Option is held spoils the tap; C emits "floater-generate".
void handle_option_keydown(MonitoredKey key, bool option_held, ShellServices& services);

// Feeds one observed key event through the two handlers above, keeping `held` up to date.
void dispatch_key_event(const KeyEvent& event, OptionKeys& held, ShellServices& services);

// The two process-wide flags, as last seen.
bool option_down();
bool option_used();
// Clears both flags, as at process start (tests).
void reset_option_state();

// Installs the key monitor that drives "floater-option-tap" and "floater-generate".
Outcome install_ptt_monitor(ShellServices& services);

// Adds get_shell_capabilities, which tells the page whether the shell watches the Option keys
// itself (then the page must not install its own Option handler).
void register_option_monitor_commands(CommandTable& table);

}  // namespace qf
