#include "platform/gtk/gtk_app.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/commands.h"
#include "app/exit_deadline.h"
#include "app/launch_options.h"
#include "app/startup.h"
#include "hotkeys/shortcuts.h"

namespace qf {

GtkApp::GtkApp(ShellConfig config, std::span<const EmbeddedAsset> assets, std::ostream& out,
               std::ostream& err, LaunchOptions options)
    : shell_(std::move(config), assets, options),
      platform_(make_platform_services(shell_)),
      commands_(build_command_table(shell_.config())) {
  services_.windows = &shell_;
  services_.events = &shell_;
  services_.tasks = &shell_;
  services_.hotkeys = platform_.hotkeys.get();
  services_.key_monitor = platform_.key_monitor.get();
  services_.panels = platform_.panels.get();
  services_.opener = platform_.opener.get();
  services_.permissions = platform_.permissions.get();
  services_.http = platform_.http.get();
  services_.out = &out;
  services_.err = &err;
  shell_.attach(&commands_, &services_);
  // Every registered hot key reports to this one handler, attached before the start-up hook
  // registers the first of them.
  services_.hotkeys->set_handler([this](const HotKeySpec& combo, HotKeyState state) {
    handle_shortcut(combo, state, services_);
  });
}

GtkApp::~GtkApp() {
  shell_.attach(nullptr, nullptr);
}

void GtkApp::start() {
  for (const WindowSpec& window_spec : shell_.config().windows) {
    if (auto created = shell_.create_window(window_spec); !created) {
      std::cerr << "Failed to create window `" << window_spec.label
                << "`: " << created.error().message << '\n';
      std::abort();
    }
  }
  run_startup_hook(services_);
}

namespace {

// Whether the machine has a GPU that WebKit can render into buffers with (a DRM render node).
bool has_render_node() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

}  // namespace

int run(int argc, char** argv) {
  // Decided before any thread or web view exists: WebKit reads it once, when it starts.
  if (auto setting = gpu_buffers_setting(process_environment(), has_render_node())) {
    g_setenv(kDisableGpuBuffersVariable, setting->c_str(), FALSE);
  }
  // Global hot keys and key monitoring need X11; on Wayland desktops this runs under XWayland.
  gdk_set_allowed_backends("x11");

  auto built = build_on_thread([] { return build_shell_config(compiled_backend_host()); },
                               kConfigThreadStack);
  if (!built) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::abort();
  }
  if (!built->ok()) {
    std::fprintf(stderr, "Failed to build the shell configuration: %s\n",
                 built->error().message.c_str());
    std::exit(101);
  }

  if (!gtk_init_check(&argc, &argv)) {
    std::fputs(
        "Quorix Flow could not open an X11 display. Set DISPLAY to a running X server (for "
        "example start one with `Xvfb :99 &` and run with DISPLAY=:99).\n",
        stderr);
    std::abort();
  }

  std::vector<std::string> args(argv + 1, argv + argc);
  LaunchOptions options = parse_launch_options(args, process_environment());
  if (options.mock_capture_devices) std::cerr << kMockCaptureWarning << std::endl;

  GtkApp app(std::move(built->value()), embedded_assets(), std::cout, std::cerr, options);
  std::vector<std::string> restart_argv;
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  restart_argv.push_back(exe ? exe : argv[0]);
  restart_argv.insert(restart_argv.end(), args.begin(), args.end());
  app.shell().set_restart_argv(std::move(restart_argv));
  app.shell().set_exit_hook([](int code) { arm_exit_deadline(code); });
  app.start();
  return app.run();
}

}  // namespace qf
