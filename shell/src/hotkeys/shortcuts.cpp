#include "hotkeys/shortcuts.h"

#include <mutex>
#include <ostream>
#include <shared_mutex>

namespace qf {
namespace {

struct PttSlot {
  std::shared_mutex lock;
  std::optional<HotKey> key;
};

// Created empty on first use.
PttSlot& CURRENT_PTT_SHORTCUT() {
  static PttSlot slot;
  return slot;
}

}  // namespace

HotKey default_toggle_hotkey() { return HotKey{kModShift, "KeyX"}; }
HotKey open_floater_hotkey() { return HotKey{0, "F9"}; }
HotKey default_ptt_hotkey() { return HotKey{kModShift, "KeyZ"}; }

std::optional<HotKey> current_ptt_shortcut() {
  std::shared_lock read(CURRENT_PTT_SHORTCUT().lock);
  return CURRENT_PTT_SHORTCUT().key;
}

void clear_ptt_shortcut() {
  std::unique_lock write(CURRENT_PTT_SHORTCUT().lock);
  CURRENT_PTT_SHORTCUT().key.reset();
}

Outcome set_ptt_shortcut(HotKeyService& service, const HotKey& key) {
  if (auto previous = current_ptt_shortcut()) {
    // The old key is released first; an error here (it was not registered) changes nothing.
    (void)service.unregister_hotkey(*previous);
  }
  if (auto registered = service.register_hotkey(key); !registered) {
    return prefixed_error("Failed to register PTT shortcut:", registered.error().message);
  }
  std::unique_lock write(CURRENT_PTT_SHORTCUT().lock);
  CURRENT_PTT_SHORTCUT().key = key;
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

}  // namespace qf
