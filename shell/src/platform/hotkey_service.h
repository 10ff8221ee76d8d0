// The global hot-key service: combinations that work while any application has the focus.
#pragma once

#include <functional>

#include "base/result.h"
#include "hotkeys/key_combination.h"

namespace qf {

enum class HotKeyState { kPressed, kReleased };

// Receives every press and release of every registered hot key, on the main thread.
using HotKeyHandler = std::function<void(const HotKeySpec&, HotKeyState)>;

class HotKeyService {
 public:
  virtual ~HotKeyService() = default;

  // Sets the one handler that every registered hot key reports to.
  virtual void set_handler(HotKeyHandler handler) = 0;
  // Takes the combination for this process. A combination this process or another application
  // already holds fails with a text that contains "already".
  virtual Outcome register_hotkey(const HotKeySpec& combo) = 0;
  // Gives the combination back; fails when it is not registered.
  virtual Outcome unregister_hotkey(const HotKeySpec& combo) = 0;
  // Gives back every combination of this process.
  virtual Outcome unregister_all() = 0;
  virtual bool is_registered(const HotKeySpec& combo) const = 0;
};

}  // namespace qf
