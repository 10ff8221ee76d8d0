// Global hot-key combinations as the page names them: key-code names, modifier names and the
// combo that the hot-key service registers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace qf {

// Every key-code name the page may choose, in the page's own KeyboardEvent.code spelling.
// The table is laid out by hand.
// clang-format off
#define QF_HOTKEY_CODES(X)                                                                      \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK)      \
  X(KeyL) X(KeyM) X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV)      \
  X(KeyW) X(KeyX) X(KeyY) X(KeyZ) X(Digit0) X(Digit1) X(Digit2) X(Digit3) X(Digit4) X(Digit5)  \
  X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8)      \
  X(F9) X(F10) X(F11) X(F12) X(Space) X(Enter) X(Tab) X(Escape) X(Backspace) X(ArrowUp)        \
  X(ArrowDown) X(ArrowLeft) X(ArrowRight) X(Comma) X(Period) X(Slash) X(Semicolon) X(Quote)    \
  X(Minus) X(Equal) X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight)
// clang-format on

// The non-modifier key of a hot key. Enumerators carry the page's names unchanged.
enum class KeyCode : std::uint16_t {
#define QF_HOTKEY_ENUM(name) name,
  QF_HOTKEY_CODES(QF_HOTKEY_ENUM)
#undef QF_HOTKEY_ENUM
};

// Modifier bits of a hot key. META only exists while the page's names are read: a combo always
// carries SUPER instead, because both name the same key.
enum HotKeyModifier : std::uint32_t {
  kModAlt = 1,
  kModControl = 8,
  kModMeta = 64,
  kModShift = 512,
  kModSuper = 8192,
};

// One global hot key: modifier bits, key, and an identifier derived from both, so two specs with
// the same modifiers and key are the same hot key.
struct HotKeySpec {
  std::uint32_t modifiers = 0;
  KeyCode key = KeyCode::KeyA;
  std::uint32_t id = 0;

  // Builds a combo, replacing a META bit by SUPER.
  static HotKeySpec make(std::uint32_t modifiers, KeyCode key);
  bool operator==(const HotKeySpec&) const = default;
};

// The key for a key-code name ("KeyX", "F9"), or nothing for any name outside the list.
std::optional<KeyCode> parse_code(std::string_view name);
// The page's name of `key`.
std::string_view key_code_name(KeyCode key);
// The bit for a modifier name ("ALT", "CONTROL", "META", "SHIFT", "SUPER"), or nothing.
std::optional<std::uint32_t> parse_modifier(std::string_view name);
// A readable form such as "Shift+KeyX" for diagnostics and error texts.
std::string describe_hotkey(const HotKeySpec& combo);

// Builds a combo from the page's arguments. The code is checked before any modifier:
// "Invalid key code: <code>", then "Unknown modifier: <name>" for the first unknown name.
Result<HotKeySpec> build_hotkey_spec(const std::vector<std::string>& modifiers,
                                     const std::string& code);

}  // namespace qf
