// The fixed global hot keys, the push-to-talk slot, the hot-key commands and the one handler
// that every hot-key press reaches.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/command_table.h"
#include "hotkeys/key_combination.h"
#include "platform/hotkey_service.h"

namespace qf {

// Default panel toggle: Shift+X.
HotKeySpec default_toggle_hotkey();
// The open-floater hot key: F9 without modifiers.
HotKeySpec open_floater_hotkey();
// Default push-to-talk: Shift+Z.
HotKeySpec default_ptt_hotkey();

// The push-to-talk hot key registered now, if any (shared read of the slot).
std::optional<HotKeySpec> current_ptt_shortcut();
// Replaces the push-to-talk hot key; fails with "Failed to register PTT shortcut: <error>", and
// then the slot keeps the old combo, which is no longer registered.
Outcome set_ptt_shortcut(HotKeyService& service, const HotKeySpec& combo);
// Empties the slot, as at process start (tests).
void clear_ptt_shortcut();

// Registers F9; a failure is written to `err` as a warning.
void register_open_floater_shortcut(HotKeyService& service, std::ostream& err);
// Registers Shift+Z as push-to-talk; a failure is written to `err` as a warning.
void register_default_ptt_shortcut(HotKeyService& service, std::ostream& err);

// Replaces the panel-toggle hot key: unregisters everything, registers `combo`, then F9 and
// push-to-talk again. After a failed registration nothing of this process stays registered.
Outcome update_global_shortcut(HotKeyService& service, const HotKeySpec& combo, std::ostream& err);

// What a hot-key report asks for, decided in this order: releases are ignored, push-to-talk is
// tested before F9, and anything else registered is the panel toggle.
enum class ShortcutAction { kNone, kMicToggle, kOpenFloater, kToggleFloater };
ShortcutAction shortcut_action(const HotKeySpec& combo, HotKeyState state,
                               const std::optional<HotKeySpec>& ptt);

// The handler attached to the hot-key service: runs the action for one report.
void handle_shortcut(const HotKeySpec& combo, HotKeyState state, ShellServices& services);

// Adds get_default_shortcut, update_global_shortcut and update_ptt_shortcut.
void register_hotkey_commands(CommandTable& table);

}  // namespace qf
