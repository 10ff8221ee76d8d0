// Observes key presses and releases of every application without taking them away.
#pragma once

#include <functional>

#include "base/result.h"

namespace qf {

// The keys the Option-key logic tells apart. The Option keys are the platform's Option/Alt keys;
// kOtherModifier is any other modifier key (Shift, Control, Super, lock keys), whose changes never
// count as a key press.
enum class MonitoredKey { kOptionLeft, kOptionRight, kC, kOtherModifier, kOther };

struct KeyEvent {
  MonitoredKey key = MonitoredKey::kOther;
  bool pressed = false;
  // True for a press of a key that is already down (the keyboard's auto-repeat).
  bool repeat = false;
};

using KeyEventHandler = std::function<void(const KeyEvent&)>;

class KeyMonitor {
 public:
  virtual ~KeyMonitor() = default;

  // Starts delivering key events to `handler` on the main thread.
  virtual Outcome install(KeyEventHandler handler) = 0;
  virtual bool installed() const = 0;
};

}  // namespace qf
