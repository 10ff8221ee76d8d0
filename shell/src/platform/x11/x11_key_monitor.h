// Observes every application's key presses and releases through XInput 2 raw events on the root
// window, without grabbing anything.
#pragma once

#include <bitset>
#include <memory>

#include "platform/key_monitor.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef struct _GSource GSource;

namespace qf {

class X11KeyMonitor final : public KeyMonitor {
 public:
  // Opens its own connection to the display named by DISPLAY (or `display_name`).
  static Result<std::unique_ptr<X11KeyMonitor>> open(const char* display_name = nullptr);
  ~X11KeyMonitor() override;

  Outcome install(KeyEventHandler handler) override;
  bool installed() const override { return source_ != nullptr; }

 private:
  explicit X11KeyMonitor(Display* display) : display_(display) {}
  void handle_event(XEvent& event);
  MonitoredKey classify(unsigned int keycode) const;
  // Raw events carry no auto-repeat, while the focused application does see repeated presses of
  // a held key. For the C key (the only one whose repeats produce output) the repeats are played
  // at the server's own auto-repeat delay and interval while the key stays down.
  void start_repeating(unsigned int keycode);
  void stop_repeating();
  static int repeat_cb(void* self);

  Display* display_;
  int xi_opcode_ = 0;
  GSource* source_ = nullptr;
  KeyEventHandler handler_;
  // Keys seen down: a raw press of a key already down is the keyboard's auto-repeat.
  std::bitset<256> down_;
  unsigned int repeat_source_ = 0;
  unsigned int repeat_keycode_ = 0;
  unsigned int repeat_interval_ms_ = 0;
  // QF_KEY_TIMING set: every raw key event is logged with the server's and the shell's time.
  bool key_timing_ = false;
};

}  // namespace qf
