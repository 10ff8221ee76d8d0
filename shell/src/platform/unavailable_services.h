// Stand-ins for platform services that this build or session cannot provide. Every call fails
// with a text that says so, so no caller can mistake them for working services.
#pragma once

#include "platform/hotkey_service.h"
#include "platform/key_monitor.h"

namespace qf {

class UnavailableHotKeyService final : public HotKeyService {
 public:
  void set_handler(HotKeyHandler) override {}
  Outcome register_hotkey(const HotKeySpec&) override { return unavailable(); }
  Outcome unregister_hotkey(const HotKeySpec&) override { return unavailable(); }
  Outcome unregister_all() override { return unavailable(); }
  bool is_registered(const HotKeySpec&) const override { return false; }

 private:
  static Error unavailable() { return Error{"the global hot-key service is not available"}; }
};

class UnavailableKeyMonitor final : public KeyMonitor {
 public:
  Outcome install(KeyEventHandler) override { return Error{"the key monitor is not available"}; }
  bool installed() const override { return false; }
};

}  // namespace qf
