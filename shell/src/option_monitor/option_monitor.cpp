#include "option_monitor/option_monitor.h"

#include "platform/key_monitor.h"

namespace qf {

Outcome install_ptt_monitor(ShellServices& services) {
  if (!services.key_monitor) return Error{"no key monitor on this platform"};
  return services.key_monitor->install([](const KeyEvent&) {});
}

}  // namespace qf
