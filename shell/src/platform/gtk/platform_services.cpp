#include "platform/gtk/gtk_app.h"
#include "platform/unavailable_services.h"

namespace qf {

PlatformServices make_platform_services(GtkShell& shell) {
  (void)shell;
  PlatformServices services;
  services.hotkeys = std::make_unique<UnavailableHotKeyService>();
  services.key_monitor = std::make_unique<UnavailableKeyMonitor>();
  return services;
}

}  // namespace qf
