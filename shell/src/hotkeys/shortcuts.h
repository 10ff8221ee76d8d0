// The fixed global hot keys and the push-to-talk slot.
#pragma once

#include <optional>

#include "base/result.h"
#include "bridge/command_table.h"
#include "platform/hotkey_service.h"

namespace qf {

// Default panel toggle: Shift+X.
HotKey default_toggle_hotkey();
// The open-floater hot key: F9 without modifiers.
HotKey open_floater_hotkey();
// Default push-to-talk: Shift+Z.
HotKey default_ptt_hotkey();

// The push-to-talk hot key registered now, if any (shared read of the slot).
std::optional<HotKey> current_ptt_shortcut();
// Replaces the push-to-talk hot key; fails with "Failed to register PTT shortcut: <error>".
Outcome set_ptt_shortcut(HotKeyService& service, const HotKey& key);
// Empties the slot (tests and restarts of the service).
void clear_ptt_shortcut();

// Registers F9; a failure is written to `err` as a warning.
void register_open_floater_shortcut(HotKeyService& service, std::ostream& err);
// Registers Shift+Z as push-to-talk; a failure is written to `err` as a warning.
void register_default_ptt_shortcut(HotKeyService& service, std::ostream& err);

}  // namespace qf
