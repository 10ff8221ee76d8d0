#include "option_monitor/option_monitor.h"

#include <atomic>
#include <memory>
#include <ostream>

namespace qf {
namespace {

// Sequentially consistent atomics: the flags need no lock, and OPTION_DOWN changes only through
// one swap, so a repeated report of the same state cannot produce a second tap.
std::atomic<bool> OPTION_DOWN{false};
std::atomic<bool> OPTION_USED{false};

bool is_option(MonitoredKey key) {
  return key == MonitoredKey::kOptionLeft || key == MonitoredKey::kOptionRight;
}

}  // namespace

void emit_ptt_event(MonitoredKey key, bool option_held, ShellServices& services) {
  if (!is_option(key)) return;
  bool was_down = OPTION_DOWN.exchange(option_held);
  if (was_down == option_held) return;
  if (option_held) {
    OPTION_USED.store(false);
    return;
  }
  if (OPTION_USED.load()) return;
  *services.err << "Option: clean tap → emit floater-option-tap\n" << std::flush;
  (void)services.events->emit_all("floater-option-tap", Json(nullptr));
}

void handle_option_keydown(MonitoredKey key, bool option_held, ShellServices& services) {
  if (!option_held) return;
  OPTION_USED.store(true);
  if (key != MonitoredKey::kC) return;
  *services.err << "Option+C → emit floater-generate\n" << std::flush;
  (void)services.events->emit_all("floater-generate", Json(nullptr));
}

void dispatch_key_event(const KeyEvent& event, OptionKeys& held, ShellServices& services) {
  switch (event.key) {
    case MonitoredKey::kOptionLeft:
    case MonitoredKey::kOptionRight:
      (event.key == MonitoredKey::kOptionLeft ? held.left : held.right) = event.pressed;
      emit_ptt_event(event.key, held.any(), services);
      return;
    case MonitoredKey::kOtherModifier:
      // Shift, Control and the like change the modifier state only; they never spoil a tap.
      return;
    case MonitoredKey::kC:
    case MonitoredKey::kOther:
      // Auto-repeated presses are key presses too: holding Option+C generates once per press.
      if (event.pressed) handle_option_keydown(event.key, held.any(), services);
      return;
  }
}

bool option_down() {
  return OPTION_DOWN.load();
}
bool option_used() {
  return OPTION_USED.load();
}

void reset_option_state() {
  OPTION_DOWN.store(false);
  OPTION_USED.store(false);
}

Outcome install_ptt_monitor(ShellServices& services) {
  if (!services.key_monitor) return Error{"no key monitor on this platform"};
  auto held = std::make_shared<OptionKeys>();
  ShellServices* shell = &services;
  return services.key_monitor->install(
      [held, shell](const KeyEvent& event) { dispatch_key_event(event, *held, *shell); });
}

void register_option_monitor_commands(CommandTable& table) {
  table.add_sync<NoParams>(
      "get_shell_capabilities", no_params, [](NoParams&, CommandContext& ctx) -> Result<Json> {
        KeyMonitor* monitor = ctx.services.key_monitor;
        Json capabilities = Json::object();
        capabilities["option_key_monitor"] = monitor != nullptr && monitor->installed();
        return capabilities;
      });
}

}  // namespace qf
