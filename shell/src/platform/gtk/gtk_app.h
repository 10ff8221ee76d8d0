// The application as a whole: configuration, window shell, platform services and commands.
#pragma once

#include <iosfwd>
#include <memory>

#include "app/config.h"
#include "bridge/command_table.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/hotkey_service.h"
#include "platform/key_monitor.h"
#include "platform/panel_service.h"
#include "platform/system_services.h"

namespace qf {

class StreamingHttpClient;

// The platform services the application owns besides the window shell.
struct PlatformServices {
  std::unique_ptr<HotKeyService> hotkeys;
  std::unique_ptr<KeyMonitor> key_monitor;
  std::unique_ptr<PanelService> panels;
  std::unique_ptr<Opener> opener;
  std::unique_ptr<PermissionProbe> permissions;
  std::shared_ptr<StreamingHttpClient> http;
};

// Creates this platform's services for `shell` (platform/gtk/platform_services.cpp).
PlatformServices make_platform_services(GtkShell& shell);

class GtkApp {
 public:
  // Builds the window shell and services; GTK must be initialised.
  GtkApp(ShellConfig config, std::span<const EmbeddedAsset> assets, std::ostream& out,
         std::ostream& err, LaunchOptions options = {});
  ~GtkApp();

  // Creates the configured windows and runs the start-up hook.
  void start();
  // Runs the event loop; returns the exit status.
  int run() { return shell_.run_loop(); }

  GtkShell& shell() { return shell_; }
  ShellServices& services() { return services_; }
  const CommandTable& commands() const { return commands_; }

 private:
  GtkShell shell_;
  PlatformServices platform_;
  CommandTable commands_;
  ShellServices services_;
};

// The process entry: builds the configuration on its own thread, the application, and runs it.
int run(int argc, char** argv);

}  // namespace qf
