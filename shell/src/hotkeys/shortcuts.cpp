/*
 * Keeps the shell's global hot keys: three fixed combinations, a push-to-talk combination held in
 * a process-wide slot, and the commands and handler built on them. Every press the hot-key service
 * reports goes through handle_shortcut, which reads the slot and lets shortcut_action pick one of
 * four actions. The slot is read under a shared lock and written under an exclusive one, while the
 * service calls in set_ptt_shortcut and update_global_shortcut run outside that lock. Changing the
 * toggle key unregisters everything first, so F9 and push-to-talk are registered again afterwards.
 */
#include "hotkeys/shortcuts.h"

#include <mutex>
#include <ostream>
#include <shared_mutex>

#include "floater/actions.h"

namespace qf {
namespace {

// One slot per process; combo stays empty until a set_ptt_shortcut call succeeds, and
// clear_ptt_shortcut empties it again.
struct PttSlot {
  std::shared_mutex lock;
  std::optional<HotKeySpec> combo;
};

// Created empty on first use; the handler reads it for every press.
PttSlot& CURRENT_PTT_SHORTCUT() {
  // A function-local static is initialised once, on the first call, even when several threads
  // reach it together.
  static PttSlot slot;
  return slot;
}

}  // namespace

HotKeySpec default_toggle_hotkey() {
  return HotKeySpec::make(kModShift, KeyCode::KeyX);
}
HotKeySpec open_floater_hotkey() {
  return HotKeySpec::make(0, KeyCode::F9);
}
HotKeySpec default_ptt_hotkey() {
  return HotKeySpec::make(kModShift, KeyCode::KeyZ);
}

std::optional<HotKeySpec> current_ptt_shortcut() {
  // The optional is copied out under the shared lock, so the caller keeps a value that later
  // writes cannot change.
  std::shared_lock read(CURRENT_PTT_SHORTCUT().lock);
  return CURRENT_PTT_SHORTCUT().combo;
}

void clear_ptt_shortcut() {
  std::unique_lock write(CURRENT_PTT_SHORTCUT().lock);
  CURRENT_PTT_SHORTCUT().combo.reset();
}

Outcome set_ptt_shortcut(HotKeyService& service, const HotKeySpec& combo) {
  if (auto previous = current_ptt_shortcut()) {
    // The old key may already be gone (a failed toggle update drops every hot key); that is fine.
    (void)service.unregister_hotkey(*previous);
  }
  if (auto registered = service.register_hotkey(combo); !registered) {
    return prefixed_error("Failed to register PTT shortcut:", registered.error().message);
  }
  // The exclusive lock is taken only for the assignment, after both service calls have returned.
  std::unique_lock write(CURRENT_PTT_SHORTCUT().lock);
  CURRENT_PTT_SHORTCUT().combo = combo;
  return {};
}

void register_open_floater_shortcut(HotKeyService& service, std::ostream& err) {
  if (auto registered = service.register_hotkey(open_floater_hotkey()); !registered) {
    err << "Warning: Failed to register open-floater hotkey (F9): " << registered.error().message
        << '\n';
  }
}

void register_default_ptt_shortcut(HotKeyService& service, std::ostream& err) {
  if (auto set = set_ptt_shortcut(service, default_ptt_hotkey()); !set) {
    err << "Warning: Failed to register default push-to-talk hotkey (Shift+Z): "
        << set.error().message << '\n';
  }
}

Outcome update_global_shortcut(HotKeyService& service, const HotKeySpec& combo, std::ostream& err) {
  // Only these first two steps can fail the update; the F9 and push-to-talk registrations below
  // only write warnings to `err`, so they never turn the outcome into an error.
  if (auto cleared = service.unregister_all(); !cleared) {
    return prefixed_error("Failed to unregister shortcuts:", cleared.error().message);
  }
  if (auto registered = service.register_hotkey(combo); !registered) {
    return prefixed_error("Failed to register shortcut:", registered.error().message);
  }
  register_open_floater_shortcut(service, err);
  // An empty slot means push-to-talk was never set or was cleared, so the default Shift+Z is
  // installed through set_ptt_shortcut, which also fills the slot; a filled slot is only
  // registered again, with its value unchanged.
  if (auto ptt = current_ptt_shortcut(); !ptt) {
    register_default_ptt_shortcut(service, err);
  } else if (auto again = service.register_hotkey(*ptt); !again) {
    err << "Warning: Failed to re-register PTT shortcut after toggle-hotkey change: "
        << again.error().message << '\n';
  }
  // Flushed once, so the warnings written above appear even though each ends only in '\n'.
  err << std::flush;
  return {};
}

ShortcutAction shortcut_action(const HotKeySpec& combo, HotKeyState state,
                               const std::optional<HotKeySpec>& ptt) {
  // Example with ptt set to Shift+Z: a press of Shift+Z gives kMicToggle, F9 gives kOpenFloater,
  // Shift+X or any other combo gives kToggleFloater, and a release of any of them gives kNone.
  if (state == HotKeyState::kReleased) return ShortcutAction::kNone;
  if (ptt && combo == *ptt) return ShortcutAction::kMicToggle;
  if (combo == open_floater_hotkey()) return ShortcutAction::kOpenFloater;
  return ShortcutAction::kToggleFloater;
}

void handle_shortcut(const HotKeySpec& combo, HotKeyState state, ShellServices& services) {
  // The slot is read once per press, so a change made while an action runs applies from the next
  // press.
  switch (shortcut_action(combo, state, current_ptt_shortcut())) {
    case ShortcutAction::kNone:
      return;
    case ShortcutAction::kMicToggle:
      // A failed emission has nowhere to go: the press came from the keyboard, not a call.
      (void)services.events->emit_all("floater-mic-toggle", Json(nullptr));
      return;
    case ShortcutAction::kOpenFloater:
      open_and_expand_floater(services);
      return;
    case ShortcutAction::kToggleFloater:
      toggle_floater_action(services);
      return;
  }
}

void register_hotkey_commands(CommandTable& table) {
  table.add_sync<NoParams>("get_default_shortcut", no_params,
                           [](NoParams&, CommandContext&) -> Result<Json> {
                             // Spells out default_toggle_hotkey() as a list of modifier names
                             // followed by a key code; changing one of the two requires changing
                             // the other.
                             return Json::array({Json::array({"SHIFT"}), "KeyX"});
                           });

  // Both update commands read the same arguments and build the hot key while parsing, so a bad
  // code or modifier is refused before anything is unregistered.
  auto parse_spec = [](const Args& args) -> Result<HotKeySpec> {
    auto modifiers = args.string_array("modifiers");
    if (!modifiers) return modifiers.error();
    auto code = args.string("code");
    if (!code) return code.error();
    // build_hotkey_spec turns the names into a HotKeySpec, and any error it returns becomes the
    // command's error.
    return build_hotkey_spec(modifiers.value(), code.value());
  };
  table.add_sync<HotKeySpec>("update_global_shortcut", parse_spec,
                             [](HotKeySpec& combo, CommandContext& ctx) -> Result<Json> {
                               auto updated = update_global_shortcut(*ctx.services.hotkeys, combo,
                                                                     *ctx.services.err);
                               if (!updated) return updated.error();
                               return Json(nullptr);
                             });
  table.add_sync<HotKeySpec>("update_ptt_shortcut", parse_spec,
                             [](HotKeySpec& combo, CommandContext& ctx) -> Result<Json> {
                               // Only the push-to-talk key changes here; the toggle and F9
                               // registrations stay as they are, because set_ptt_shortcut
                               // unregisters only the previous push-to-talk combo.
                               auto set = set_ptt_shortcut(*ctx.services.hotkeys, combo);
                               if (!set) return set.error();
                               return Json(nullptr);
                             });
}

}  // namespace qf
