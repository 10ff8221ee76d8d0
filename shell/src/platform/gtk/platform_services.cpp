/*
 * Builds the platform services for the GTK shell. When GTK's default display is X11, global hot
 * keys and the key monitor each get an X11 implementation opened by that display's name. If one
 * fails to open, or the display is not X11, it gets the Unavailable service instead. The other
 * services are made the same way on every display.
 */
#include <gdk/gdkx.h>

#include <iostream>

#include "platform/gtk/desktop_services.h"
#include "platform/gtk/gtk_app.h"
#include "platform/gtk/gtk_panel_service.h"
#include "platform/soup/soup_streaming_http.h"
#include "platform/unavailable_services.h"
#include "platform/x11/x11_hotkey_service.h"
#include "platform/x11/x11_key_monitor.h"

namespace qf {

PlatformServices make_platform_services(GtkShell& shell) {
  (void)shell;
  PlatformServices services;
  GdkDisplay* display = gdk_display_get_default();
  // A missing default display counts as non-X11, so both X services fall back.
  bool x11 = display && GDK_IS_X11_DISPLAY(display);
  // Both X services use a connection of their own to the display GTK uses, so their grabs,
  // event selections and error handling never mix with GDK's.
  const char* name = x11 ? gdk_display_get_name(display) : nullptr;

  // A non-X11 display takes the same path as a failed open, with its Error made here, so the
  // warning below gives the reason either way.
  if (auto hotkeys = x11 ? X11HotKeyService::open(name)
                         : Result<std::unique_ptr<X11HotKeyService>>(Error{"not an X11 display"})) {
    services.hotkeys = std::move(hotkeys.value());
  } else {
    std::cerr << "Warning: global hot keys are not available: " << hotkeys.error().message << '\n';
    services.hotkeys = std::make_unique<UnavailableHotKeyService>();
  }
  if (auto monitor = x11 ? X11KeyMonitor::open(name)
                         : Result<std::unique_ptr<X11KeyMonitor>>(Error{"not an X11 display"})) {
    services.key_monitor = std::move(monitor.value());
  } else {
    // Unlike hot keys, a key monitor that cannot open is replaced without any warning.
    services.key_monitor = std::make_unique<UnavailableKeyMonitor>();
  }
  services.permissions = std::make_unique<LinuxPermissionProbe>(x11);
  services.opener = std::make_unique<SpawnOpener>();
  services.panels = std::make_unique<GtkPanelService>(shell);
  services.http = std::make_shared<SoupStreamingHttpClient>();
  return services;
}

}  // namespace qf
