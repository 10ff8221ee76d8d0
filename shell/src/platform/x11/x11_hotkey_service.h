// Global hot keys on X11: passive key grabs on the root window of an own X connection.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/hotkey_service.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;
typedef struct _GSource GSource;

namespace qf {

class X11HotKeyService final : public HotKeyService {
 public:
  // Opens its own connection to the display named by DISPLAY (or `display_name`).
  static Result<std::unique_ptr<X11HotKeyService>> open(const char* display_name = nullptr);
  ~X11HotKeyService() override;

  void set_handler(HotKeyHandler handler) override { handler_ = std::move(handler); }
  Outcome register_hotkey(const HotKeySpec& combo) override;
  Outcome unregister_hotkey(const HotKeySpec& combo) override;
  Outcome unregister_all() override;
  bool is_registered(const HotKeySpec& combo) const override;

 private:
  struct Grab {
    HotKeySpec combo;
    unsigned int keycode;
    unsigned int modifiers;  // X modifier mask without lock keys
  };

  explicit X11HotKeyService(Display* display);
  void read_modifier_masks();
  std::vector<unsigned int> lock_variants() const;
  unsigned int x_modifiers(std::uint32_t bits) const;
  void ungrab(const Grab& grab);
  void handle_event(XEvent& event);

  Display* display_;
  unsigned long root_;
  GSource* source_ = nullptr;
  HotKeyHandler handler_;
  std::vector<Grab> grabs_;
  // The hot key whose key is down now: further presses of it are auto-repeat.
  std::optional<Grab> held_;
  unsigned int alt_mask_ = 0, super_mask_ = 0, num_lock_mask_ = 0, scroll_lock_mask_ = 0;
};

}  // namespace qf
