/*
 * Runs the shell's start-up work and reacts to the main window ending, both through the shared
 * ShellServices. run_startup_hook clears any registered shortcuts, then registers the toggle,
 * open-floater and push-to-talk shortcuts and installs the option monitors, reporting each outcome
 * on the error stream. handle_window_event ignores every window but main and every event but a
 * close request or destruction.
 */
#include "app/startup.h"

#include <cstdlib>
#include <ostream>

#include "hotkeys/shortcuts.h"
#include "option_monitor/option_monitor.h"
#include "platform/hotkey_service.h"
#include "platform/window_system.h"

namespace qf {

void run_startup_hook(ShellServices& services) {
  std::ostream& err = *services.err;
  HotKeyService& hotkeys = *services.hotkeys;

  // Clearing first keeps the registrations below from colliding with shortcuts that are still
  // registered.
  if (auto cleared = hotkeys.unregister_all(); !cleared) {
    err << "Warning: Failed to unregister existing shortcuts: " << cleared.error().message << '\n';
  }
  if (auto registered = hotkeys.register_hotkey(default_toggle_hotkey()); !registered) {
    err << "Warning: Failed to register global shortcut Shift+X: " << registered.error().message
        << '\n'
        << "The app will continue without the global hotkey. You can still use the floater from "
           "the main window.\n";
  }
  register_open_floater_shortcut(hotkeys, err);
  register_default_ptt_shortcut(hotkeys, err);

  if (auto installed = install_ptt_monitor(services); !installed) {
    err << "Warning: Option monitors not installed: " << installed.error().message << '\n';
  } else {
    err << "Option monitors installed (tap = start/stop mic, ⌥C = generate; needs "
           "Accessibility/Input-Monitoring permission).\n";
  }
  err << std::flush;
}

void handle_window_event(const std::string& label, WindowEvent event, ShellServices& services) {
  // A main window destroyed under the program (its X window killed, the window manager gone)
  // ends it as a close does; nothing is left to show the application in.
  bool ends_main = event == WindowEvent::kCloseRequested || event == WindowEvent::kDestroyed;
  if (label != "main" || !ends_main) return;
  WindowSystem& windows = *services.windows;
  // The floater's close result is discarded, so a failed close does not hold up the exit.
  if (Window* floater = windows.find_window("floater")) {
    (void)floater->close();
  }
  if (auto exited = windows.exit(0); !exited) {
    *services.err << "Failed to request exit: " << exited.error().message << '\n' << std::flush;
    // _Exit ends the process at once without atexit handlers or stream flushing, which is why err
    // is flushed on the line before.
    std::_Exit(0);
  }
}

}  // namespace qf
