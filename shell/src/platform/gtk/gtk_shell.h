// The GTK/WebKitGTK window shell: windows with web views on the embedded UI, the command bridge
// and event delivery to the pages.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/launch_options.h"
#include "assets/asset_table.h"
#include "bridge/channel.h"
#include "bridge/command_table.h"
#include "platform/gtk/glib_task_runner.h"
#include "platform/gtk/gobject_ptr.h"
#include "platform/main_thread.h"
#include "platform/window_system.h"

namespace qf {

class GtkShell;

// A top-level GTK window holding one web view.
class GtkWebWindow final : public Window {
 public:
  GtkWebWindow(GtkShell& shell, const WindowSpec& window_spec, WebKitWebView* related_view);
  ~GtkWebWindow() override;

  const std::string& label() const override { return label_; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }

  Result<Position> outer_position() const override;
  Result<Position> inner_position() const override;
  Result<Size> outer_size() const override;
  Result<Size> inner_size() const override;
  Result<double> scale_factor() const override;
  Result<bool> is_visible() const override;
  Result<bool> is_minimized() const override;
  Result<bool> is_maximized() const override;
  Result<bool> is_focused() const override;
  Result<bool> is_decorated() const override;
  Result<bool> is_resizable() const override;
  Result<std::string> title() const override;
  Result<std::optional<Monitor>> current_monitor() const override;

  Outcome set_position(Position position) override;
  Outcome set_size(Size size) override;
  Outcome set_decorations(bool decorated) override;
  Outcome set_resizable(bool resizable) override;
  Outcome set_skip_taskbar(bool skip) override;
  Outcome set_always_on_top(bool on_top) override;
  Outcome show() override;
  Outcome hide() override;
  Outcome set_focus() override;
  Outcome unminimize() override;
  Outcome start_dragging() override;
  Outcome close() override;

  // Delivers one message to the page's bridge (an event or a channel message).
  void deliver(const Json& message);

  // Replaces how set_focus gives this window the keyboard; a panel takes it without asking the
  // window manager to activate it.
  void set_focus_handler(std::function<void()> handler) { focus_handler_ = std::move(handler); }
  // Whether the window is mapped on the screen.
  bool is_mapped() const;
  // Keeps the window out of the task bar and the pager whatever set_skip_taskbar asks later, as
  // a panel is never listed among the application's windows.
  void keep_out_of_window_lists();

 private:
  static gboolean delete_event_cb(GtkWidget*, GdkEvent*, gpointer self);
  static void destroy_cb(GtkWidget*, gpointer self);
  static gboolean window_state_event_cb(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void view_close_cb(WebKitWebView*, gpointer self);
  static gboolean script_message_cb(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean permission_request_cb(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer self);

  int scale() const;
  Outcome need_realized() const;
  // Sets the size hints: the window's configured minimum size when resizable, else exactly
  // `fixed` (logical).
  void apply_size_hints(std::optional<Size> fixed);
  GdkDisplay* display() const { return gtk_widget_get_display(GTK_WIDGET(window_)); }
  // Runs the main loop until `done` holds, the window is destroyed or the wait's limit passes.
  void wait_for(const std::function<bool()>& done) const;
  // Waits as wait_for does until the window manager has answered the requests sent from the one
  // numbered `request` on (it sends a ConfigureNotify even when it adjusts or refuses them), or
  // `reached` holds.
  void wait_for_configure(unsigned long request, const std::function<bool()>& reached) const;
  // The number of the next request, whose answer wait_for_configure can then wait for.
  unsigned long begin_request() const;

  GtkShell& shell_;
  std::string label_;
  GtkWindow* window_ = nullptr;  // Owned by GTK's toplevel list until destroyed.
  WebKitWebView* view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
  GdkWindowState state_ = static_cast<GdkWindowState>(0);
  bool destroyed_ = false;
  std::function<void()> focus_handler_;
  bool kept_out_of_window_lists_ = false;
  // The serial of the latest ConfigureNotify the window received.
  unsigned long configure_serial_ = 0;
  std::optional<Size> min_size_points_;
  // Kept here rather than as GTK's "resizable" property: a GTK window that is not resizable
  // takes its child's natural size (a web view's is 200 pixels tall), not the size asked for.
  bool resizable_ = true;

  friend class GtkShell;
};

// Owns the web context, the windows and the main loop.
class GtkShell final : public WindowSystem, public EventSink, public TaskRunner {
 public:
  GtkShell(ShellConfig config, std::span<const EmbeddedAsset> assets, LaunchOptions options = {});
  ~GtkShell() override;

  // The command table and services that page messages are dispatched to.
  void attach(const CommandTable* commands, ShellServices* services);

  // WindowSystem.
  Result<Window*> create_window(const WindowSpec& window_spec) override;
  Window* find_window(const std::string& label) override;
  std::vector<Window*> windows() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::vector<Monitor>> available_monitors() override;
  Outcome exit(int code) override;
  void restart() override;

  // EventSink.
  Outcome emit_all(const std::string& event, const Json& payload) override;
  Outcome emit_to(const std::string& label, const std::string& event, const Json& payload) override;
  void send(const ChannelRef& channel, const Json& message) override;
  void release(const ChannelRef& channel) override;
  // How many channels have message numbering kept for them.
  std::size_t tracked_channels() const { return channel_counters_.size(); }

  // TaskRunner.
  void post_main(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override;

  // Runs the main loop until exit() is called; returns the exit status.
  int run_loop();
  // The status passed to exit(), if it was called.
  std::optional<int> exit_code() const { return exit_code_; }
  // The command line that restart() starts (by default this executable with its arguments).
  void set_restart_argv(std::vector<std::string> argv) { restart_argv_ = std::move(argv); }
  // Runs when the program decides to end (`exit`), before the windows go; the process entry uses
  // it to make sure the process does end.
  void set_exit_hook(std::function<void(int)> hook) { exit_hook_ = std::move(hook); }

  GtkWebWindow* web_window(const std::string& label);
  const ShellConfig& config() const { return config_; }
  const LaunchOptions& launch_options() const { return options_; }
  WebKitWebContext* web_context() const { return context_.get(); }
  // The address a route of the UI is loaded from.
  std::string url_for_route(const std::string& route) const;

 private:
  friend class GtkWebWindow;
  static void uri_scheme_cb(WebKitURISchemeRequest* request, gpointer self);
  static GdkFilterReturn x_event_filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static void automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* create_automation_view_cb(WebKitAutomationSession* session, gpointer self);
  void handle_page_message(GtkWebWindow& window, const std::string& message,
                           WebKitScriptMessageReply* reply, JSCContext* context);
  void window_destroyed(GtkWebWindow& window);
  void window_close_requested(GtkWebWindow& window);

  ShellConfig config_;
  LaunchOptions options_;
  std::span<const EmbeddedAsset> assets_;
  GObjectPtr<WebKitWebContext> context_;
  std::vector<std::unique_ptr<GtkWebWindow>> windows_;
  std::map<std::string, std::int64_t> channel_counters_;
  const CommandTable* commands_ = nullptr;
  ShellServices* services_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GlibTaskRunner tasks_;
  std::optional<int> exit_code_;
  std::vector<std::string> restart_argv_;
  std::function<void(int)> exit_hook_;
};

// The monitor's rectangle in physical pixels.
Monitor monitor_from_gdk(GdkMonitor* monitor);

}  // namespace qf
