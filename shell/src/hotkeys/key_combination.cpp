/*
 * Translates the page's key-code and modifier names into KeyCode values and modifier bits, and
 * builds HotKeySpec values from them. A key code is found by its position in a name table
 * generated from the same list as the enum, so each name's index is its enumerator.
 * build_hotkey_spec checks the code, then ORs in each modifier's bit, then hands the result to
 * HotKeySpec::make, which folds META into SUPER and derives the identifier.
 */
#include "hotkeys/key_combination.h"

#include <iterator>
#include <utility>

namespace qf {
namespace {

// Expanded from the same list in the same order as KeyCode, which keeps each index equal to its
// enumerator.
constexpr std::string_view CODE_NAMES[] = {
#define QF_HOTKEY_NAME(name) #name,
    QF_HOTKEY_CODES(QF_HOTKEY_NAME)
#undef QF_HOTKEY_NAME
};

constexpr std::pair<std::string_view, std::uint32_t> MODIFIER_NAMES[] = {
    {"ALT", kModAlt},     {"CONTROL", kModControl}, {"META", kModMeta},
    {"SHIFT", kModShift}, {"SUPER", kModSuper},
};

}  // namespace

HotKeySpec HotKeySpec::make(std::uint32_t modifiers, KeyCode key) {
  // Makes "META" and "SUPER" yield identical specs with identical identifiers.
  if (modifiers & kModMeta) modifiers = (modifiers & ~std::uint32_t{kModMeta}) | kModSuper;
  // The modifier bits stay below 2^16, so the identifier keeps both parts apart.
  std::uint32_t id = (modifiers << 16) | (static_cast<std::uint32_t>(key) + 1);
  return HotKeySpec{modifiers, key, id};
}

// A linear, case-sensitive match, so "keya" finds nothing.
std::optional<KeyCode> parse_code(std::string_view name) {
  for (std::size_t i = 0; i < std::size(CODE_NAMES); ++i) {
    if (CODE_NAMES[i] == name) return static_cast<KeyCode>(i);
  }
  return std::nullopt;
}

std::string_view key_code_name(KeyCode key) {
  auto index = static_cast<std::size_t>(key);
  return index < std::size(CODE_NAMES) ? CODE_NAMES[index] : std::string_view("Unknown");
}

std::optional<std::uint32_t> parse_modifier(std::string_view name) {
  for (const auto& [text, bit] : MODIFIER_NAMES) {
    if (text == name) return bit;
  }
  return std::nullopt;
}

std::string describe_hotkey(const HotKeySpec& combo) {
  std::string text;
  // Labels always come out in this fixed order. Meta has no entry because make never leaves that
  // bit set.
  const std::pair<std::uint32_t, const char*> parts[] = {
      {kModControl, "Control+"}, {kModAlt, "Alt+"}, {kModShift, "Shift+"}, {kModSuper, "Super+"}};
  for (const auto& [bit, label] : parts) {
    if (combo.modifiers & bit) text += label;
  }
  text += key_code_name(combo.key);
  return text;
}

Result<HotKeySpec> build_hotkey_spec(const std::vector<std::string>& modifiers,
                                     const std::string& code) {
  auto key = parse_code(code);
  if (!key) return prefixed_error("Invalid key code:", code);
  std::uint32_t bits = 0;
  for (const std::string& name : modifiers) {
    auto bit = parse_modifier(name);
    if (!bit) return prefixed_error("Unknown modifier:", name);
    // A repeated modifier name sets the same bit again and changes nothing.
    bits |= *bit;
  }
  return HotKeySpec::make(bits, *key);
}

}  // namespace qf
