// The global hot-key service: combinations that work while any application has the focus.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/result.h"

namespace qf {

// Modifier bits of a hot key.
enum HotKeyModifier : std::uint32_t {
  kModAlt = 1,
  kModControl = 8,
  kModShift = 512,
  kModSuper = 8192,
};

// A physical key by its key-code name ("KeyX", "F9", "Space") plus modifier bits.
struct HotKey {
  std::uint32_t modifiers = 0;
  std::string code;
  bool operator==(const HotKey&) const = default;
};

enum class HotKeyState { kPressed, kReleased };

// Receives every press and release of every registered hot key.
using HotKeyHandler = std::function<void(const HotKey&, HotKeyState)>;

class HotKeyService {
 public:
  virtual ~HotKeyService() = default;

  virtual void set_handler(HotKeyHandler handler) = 0;
  virtual Outcome register_hotkey(const HotKey& key) = 0;
  virtual Outcome unregister_hotkey(const HotKey& key) = 0;
  virtual Outcome unregister_all() = 0;
  virtual bool is_registered(const HotKey& key) const = 0;
};

}  // namespace qf
