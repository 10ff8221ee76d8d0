/*
 * Checks the mapping between key-code names and KeyCode values, and how hot-key specs are built
 * from modifier names and a code. parse_code must accept a fixed list of names exactly, round-trip
 * them through key_code_name and give each name its own key. build_hotkey_spec turns uppercase
 * modifier names into a bit mask, folds META into kModSuper, and reports either the bad code or
 * the first unknown modifier. HotKeySpec::make must derive an id that tells every tested
 * combination apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "hotkeys/key_combination.h"

namespace qf {
namespace {

TEST(ParseCode, AcceptsExactlyTheListedNames) {
  std::vector<std::string> names;
  for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("Key") + c);
  for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("Digit") + c);
  for (int f = 1; f <= 12; ++f) names.push_back("F" + std::to_string(f));
  for (const char* name : {"Space",   "Enter",     "Tab",       "Escape",      "Backspace",
                           "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight",  "Comma",
                           "Period",  "Slash",     "Semicolon", "Quote",       "Minus",
                           "Equal",   "Backquote", "Backslash", "BracketLeft", "BracketRight"}) {
    names.push_back(name);
  }
  std::set<KeyCode> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    auto key = parse_code(name);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key_code_name(*key), name);
    seen.insert(*key);
  }
  EXPECT_EQ(seen.size(), names.size()) << "two names map to the same key";
}

// Matching is exact and case-sensitive: other casings, surrounding spaces, a bare prefix, an empty
// string and keys outside the list, such as F13, all fail.
TEST(ParseCode, RefusesEveryOtherName) {
  for (const char* name : {"F13",     "F0",       "Delete",       "Home",        "End",
                           "Insert",  "PageUp",   "Numpad1",      "NumpadEnter", "ShiftLeft",
                           "AltLeft", "MetaLeft", "ControlRight", "CapsLock",    "keyx",
                           "KEYX",    "Keyx",     "Key",          "KeyAA",       "Digit10",
                           "",        " KeyX",    "KeyX ",        "x",           "IntlBackslash"}) {
    EXPECT_FALSE(parse_code(name).has_value()) << '"' << name << '"';
  }
}

// Modifiers combine by bitwise OR, so a repeated name and the META/SUPER pair each collapse to one
// bit, and an empty list gives 0.
TEST(BuildHotKeySpec, ModifierNamesAreExactAndMetaIsSuper) {
  struct Case {
    std::vector<std::string> modifiers;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {{}, 0},
      {{"ALT"}, kModAlt},
      {{"CONTROL"}, kModControl},
      {{"SHIFT"}, kModShift},
      {{"SUPER"}, kModSuper},
      {{"META"}, kModSuper},
      {{"META", "SUPER"}, kModSuper},
      {{"CONTROL", "ALT", "SHIFT", "META"}, kModControl | kModAlt | kModShift | kModSuper},
      {{"SHIFT", "SHIFT"}, kModShift},
  };
  for (const Case& c : cases) {
    auto combo = build_hotkey_spec(c.modifiers, "KeyR");
    ASSERT_TRUE(combo.ok()) << combo.error().message;
    EXPECT_EQ(combo.value().modifiers, c.bits);
    // The spec built from names must equal one made directly from the bits, not just share its
    // modifier mask.
    EXPECT_EQ(combo.value(), HotKeySpec::make(c.bits, KeyCode::KeyR));
  }
  EXPECT_EQ(build_hotkey_spec({"META"}, "KeyR").value(),
            build_hotkey_spec({"SUPER"}, "KeyR").value());
}

// Validation stops at the first problem: the code is checked before any modifier, then the
// modifiers in list order, so for {SHIFT, CMD, alt} CMD is named and alt is never reached.
TEST(BuildHotKeySpec, ErrorsNameTheCodeFirstThenTheFirstUnknownModifier) {
  struct Case {
    std::vector<std::string> modifiers;
    std::string code;
    std::string error;
  };
  const Case cases[] = {
      {{"SHIFT"}, "F13", "Invalid key code: F13"},
      {{"shift"}, "F13", "Invalid key code: F13"},  // The code is checked before any modifier.
      {{"shift"}, "KeyX", "Unknown modifier: shift"},
      {{"SHIFT", "CMD", "alt"}, "KeyX", "Unknown modifier: CMD"},
      {{"CTRL"}, "KeyX", "Unknown modifier: CTRL"},
      {{""}, "KeyX", "Unknown modifier: "},
      {{}, "", "Invalid key code: "},
  };
  for (const Case& c : cases) {
    auto combo = build_hotkey_spec(c.modifiers, c.code);
    ASSERT_FALSE(combo.ok()) << c.code;
    EXPECT_EQ(combo.error().message, c.error);
  }
}

// Seven modifier sets times six codes give 42 specs; the set of ids must also hold 42 entries, so
// no two combinations share an id.
TEST(HotKeySpec, IdentifierTellsEveryCombinationApart) {
  const std::uint32_t modifier_sets[] = {0,
                                         kModShift,
                                         kModAlt,
                                         kModControl,
                                         kModSuper,
                                         kModShift | kModAlt,
                                         kModControl | kModAlt | kModShift | kModSuper};
  std::set<std::uint32_t> ids;
  int combinations = 0;
  for (std::uint32_t modifiers : modifier_sets) {
    for (const char* code : {"KeyA", "KeyX", "KeyZ", "F9", "BracketRight", "Digit0"}) {
      ids.insert(HotKeySpec::make(modifiers, *parse_code(code)).id);
      ++combinations;
    }
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(combinations));
  // kModMeta must produce the same id as kModSuper, in line with META being folded into SUPER when
  // names are parsed.
  EXPECT_EQ(HotKeySpec::make(kModMeta, KeyCode::KeyR).id,
            HotKeySpec::make(kModSuper, KeyCode::KeyR).id);
}

}  // namespace
}  // namespace qf
