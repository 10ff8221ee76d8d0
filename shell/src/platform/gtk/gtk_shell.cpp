#include "platform/gtk/gtk_shell.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include "app/startup.h"
#include "assets/asset_server.h"
#include "platform/gtk/x11_geometry.h"
#include "platform/gtk/x11_lost_windows.h"

// Xlib last: its macros (None, Status) clash with names in the headers above.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace qf {
namespace {

constexpr const char* kScheme = "qf";
constexpr const char* kOrigin = "qf://app";
constexpr const char* kMessageHandler = "qf";

// The page's bridge entry point. The message travels as an argument, never as script text.
constexpr const char* kDeliverBody =
    "if (window.__qfBridge) { window.__qfBridge.deliver(JSON.parse(message)); } return null;";

int to_physical(int logical, int scale) {
  return logical * scale;
}
int to_logical(int physical, int scale) {
  return static_cast<int>(std::lround(static_cast<double>(physical) / scale));
}

Error window_gone(const std::string& label) {
  return Error{"the window `" + label + "` has been destroyed"};
}

}  // namespace

Monitor monitor_from_gdk(GdkMonitor* monitor) {
  GdkRectangle rect;
  gdk_monitor_get_geometry(monitor, &rect);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{model ? model : "",
                 {rect.x * scale, rect.y * scale},
                 {rect.width * scale, rect.height * scale},
                 static_cast<double>(scale)};
}

// ---------------------------------------------------------------------------------------------
// GtkWebWindow

GtkWebWindow::GtkWebWindow(GtkShell& shell, const WindowSpec& window_spec,
                           WebKitWebView* related_view)
    : shell_(shell), label_(window_spec.label) {
  content_manager_ = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                         kMessageHandler, nullptr);
  g_signal_connect(content_manager_.get(), "script-message-with-reply-received::qf",
                   G_CALLBACK(script_message_cb), this);

  // What the page may ask of the shell it runs in; fixed at start, never built per message.
  g_autofree char* info = g_strdup_printf(
      "window.__qfShell = Object.freeze({ platform: 'linux', window: %s, version: %s });",
      Json(label_).dump().c_str(), Json(shell.config().version).dump().c_str());
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(info, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content_manager_.get(), script);

  // The policy holds whichever server the page comes from: the embedded assets also send it as
  // a header, the development server sends none of its own.
  const char* policy = shell.config().page_content_security_policy().c_str();
  // An automation session sees only views created as controlled by automation. The main view is
  // created so in automation mode; a related view (the panel's) takes the setting from it.
  const LaunchOptions& options = shell.options_;
  gboolean automated = options.automation ? TRUE : FALSE;
  if (related_view) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related_view,
                                         "user-content-manager", content_manager_.get(),
                                         "default-content-security-policy", policy, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.context_.get(),
                                         "user-content-manager", content_manager_.get(),
                                         "default-content-security-policy", policy,
                                         "is-controlled-by-automation", automated, nullptr));
  }
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_webaudio(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  if (options.mock_capture_devices) webkit_settings_set_enable_mock_capture_devices(settings, TRUE);
  // A driven program's page console goes to standard output, where a test run collects it.
  if (options.automation)
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(view_, "permission-request", G_CALLBACK(permission_request_cb), this);
  // An automation session closes its browsing contexts when it ends; WebKit asks the same for a
  // page that may close itself. Either is a close of the window, as if the user had asked.
  g_signal_connect(view_, "close", G_CALLBACK(view_close_cb), this);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, window_spec.title.c_str());
  gtk_window_set_default_size(window_, window_spec.inner_size_points.width,
                              window_spec.inner_size_points.height);
  min_size_points_ = window_spec.min_inner_size_points;
  apply_size_hints(std::nullopt);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(delete_event_cb), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(destroy_cb), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(window_state_event_cb), this);

  webkit_web_view_load_uri(view_, shell.url_for_route(window_spec.route).c_str());
  if (window_spec.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

GtkWebWindow::~GtkWebWindow() {
  if (!destroyed_ && window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

int GtkWebWindow::scale() const {
  return window_ ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(window_))) : 1;
}

Outcome GtkWebWindow::need_realized() const {
  if (destroyed_) return window_gone(label_);
  if (!gtk_widget_get_window(GTK_WIDGET(window_))) {
    return Error{"the window `" + label_ + "` is not realized"};
  }
  return {};
}

// Geometry is read from the X server, in its pixels (the physical ones), so that a read right
// after a change sees the change.
Result<Position> GtkWebWindow::outer_position() const {
  if (auto ok = need_realized(); !ok) return ok.error();
  auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
  if (!frame) return frame.error();
  return frame.value().outer_origin();
}

Result<Position> GtkWebWindow::inner_position() const {
  if (auto ok = need_realized(); !ok) return ok.error();
  auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
  if (!frame) return frame.error();
  return frame.value().client_origin;
}

Result<Size> GtkWebWindow::outer_size() const {
  if (auto ok = need_realized(); !ok) return ok.error();
  auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
  if (!frame) return frame.error();
  return frame.value().outer_size();
}

Result<Size> GtkWebWindow::inner_size() const {
  if (destroyed_) return window_gone(label_);
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) {
    auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
    if (!frame) return frame.error();
    return frame.value().client_size;
  }
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return Size{to_physical(w, scale()), to_physical(h, scale())};
}

Result<double> GtkWebWindow::scale_factor() const {
  if (destroyed_) return window_gone(label_);
  return static_cast<double>(scale());
}

Result<bool> GtkWebWindow::is_visible() const {
  if (destroyed_) return window_gone(label_);
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(window_)));
}

Result<bool> GtkWebWindow::is_minimized() const {
  if (destroyed_) return window_gone(label_);
  return (state_ & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Result<bool> GtkWebWindow::is_maximized() const {
  if (destroyed_) return window_gone(label_);
  return static_cast<bool>(gtk_window_is_maximized(window_));
}

Result<bool> GtkWebWindow::is_focused() const {
  if (destroyed_) return window_gone(label_);
  return static_cast<bool>(gtk_window_is_active(window_));
}

Result<bool> GtkWebWindow::is_decorated() const {
  if (destroyed_) return window_gone(label_);
  return static_cast<bool>(gtk_window_get_decorated(window_));
}

Result<bool> GtkWebWindow::is_resizable() const {
  if (destroyed_) return window_gone(label_);
  return resizable_;
}

Result<std::string> GtkWebWindow::title() const {
  if (destroyed_) return window_gone(label_);
  const char* text = gtk_window_get_title(window_);
  return std::string(text ? text : "");
}

Result<std::optional<Monitor>> GtkWebWindow::current_monitor() const {
  if (auto ok = need_realized(); !ok) return ok.error();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkMonitor* monitor =
      gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(window_)));
  if (!monitor) return std::optional<Monitor>();
  return std::optional<Monitor>(monitor_from_gdk(monitor));
}

void GtkWebWindow::apply_size_hints(std::optional<Size> fixed) {
  GdkGeometry hints{};
  int mask = 0;
  if (fixed) {
    hints.min_width = hints.max_width = fixed->width;
    hints.min_height = hints.max_height = fixed->height;
    mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (min_size_points_) {
    hints.min_width = min_size_points_->width;
    hints.min_height = min_size_points_->height;
    mask = GDK_HINT_MIN_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

bool GtkWebWindow::is_mapped() const {
  return !destroyed_ && gtk_widget_get_mapped(GTK_WIDGET(window_));
}

void GtkWebWindow::wait_for(const std::function<bool()>& done) const {
  wait_running_main_loop(display(), [&] { return destroyed_ || done(); });
}

unsigned long GtkWebWindow::begin_request() const {
  // A window manager may answer one request with more than one ConfigureNotify (openbox sends a
  // synthetic one after the real one of a resize). A round trip first lets those of earlier
  // requests be numbered before this one, so that they do not pass for its answer.
  sync_with_x_server(display());
  return next_request_serial(display());
}

void GtkWebWindow::wait_for_configure(unsigned long request,
                                      const std::function<bool()>& reached) const {
  wait_for([&] { return configure_serial_ >= request || reached(); });
}

// Changes to a mapped window are requests that the window manager carries out in its own time.
// Each one is waited for until the window manager has answered it, so that the next request and
// every read start from its result; the main loop runs meanwhile. A window manager that adjusts
// or refuses a request answers all the same, so that costs no more than one that carries it out.
Outcome GtkWebWindow::set_position(Position position) {
  if (destroyed_) return window_gone(label_);
  int s = scale();
  Position logical{to_logical(position.x, s), to_logical(position.y, s)};
  unsigned long request = begin_request();
  gtk_window_move(window_, logical.x, logical.y);
  if (is_mapped()) {
    Position expected{to_physical(logical.x, s), to_physical(logical.y, s)};
    wait_for_configure(request, [&] {
      auto now = outer_position();
      return now && now.value() == expected;
    });
  }
  return {};
}

Outcome GtkWebWindow::set_size(Size size) {
  if (destroyed_) return window_gone(label_);
  if (size.width <= 0 || size.height <= 0) {
    return Error{"invalid window size " + std::to_string(size.width) + "x" +
                 std::to_string(size.height)};
  }
  int w = to_logical(size.width, scale());
  int h = to_logical(size.height, scale());
  unsigned long request = begin_request();
  // A fixed-size window keeps its size request; move it along so the new size sticks.
  if (!resizable_) apply_size_hints(Size{w, h});
  gtk_window_resize(window_, w, h);
  if (is_mapped()) {
    // GTK sends the request (and the matching size hints) at its next layout pass; send it now.
    gtk_container_check_resize(GTK_CONTAINER(window_));
    Size expected{to_physical(w, scale()), to_physical(h, scale())};
    wait_for_configure(request, [&] {
      auto now = inner_size();
      return now && now.value() == expected;
    });
  }
  return {};
}

Outcome GtkWebWindow::set_decorations(bool decorated) {
  if (destroyed_) return window_gone(label_);
  if (static_cast<bool>(gtk_window_get_decorated(window_)) == decorated) return {};
  unsigned long request = begin_request();
  gtk_window_set_decorated(window_, decorated);
  if (is_mapped()) {
    // The frame comes or goes when the window manager has read the new hints.
    wait_for_configure(request, [&] {
      auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
      bool framed = frame && (frame.value().top > 0 || frame.value().left > 0);
      return frame && framed == decorated;
    });
  }
  return {};
}

Outcome GtkWebWindow::set_resizable(bool resizable) {
  if (destroyed_) return window_gone(label_);
  if (resizable == resizable_) return {};
  resizable_ = resizable;
  // A fixed size is the one the window has now (as the server knows it once it is mapped).
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  if (auto now = inner_size(); now && is_mapped()) {
    w = to_logical(now.value().width, scale());
    h = to_logical(now.value().height, scale());
  }
  apply_size_hints(resizable ? std::nullopt : std::optional<Size>(Size{w, h}));
  if (is_mapped()) {
    gtk_container_check_resize(GTK_CONTAINER(window_));
    sync_with_x_server(display());
  }
  return {};
}

Outcome GtkWebWindow::set_skip_taskbar(bool skip) {
  if (destroyed_) return window_gone(label_);
  gtk_window_set_skip_taskbar_hint(window_, skip || kept_out_of_window_lists_);
  return {};
}

void GtkWebWindow::keep_out_of_window_lists() {
  kept_out_of_window_lists_ = true;
  if (destroyed_) return;
  gtk_window_set_skip_taskbar_hint(window_, TRUE);
  gtk_window_set_skip_pager_hint(window_, TRUE);
}

Outcome GtkWebWindow::set_always_on_top(bool on_top) {
  if (destroyed_) return window_gone(label_);
  gtk_window_set_keep_above(window_, on_top);
  if (is_mapped()) sync_with_x_server(display());
  return {};
}

Outcome GtkWebWindow::show() {
  if (destroyed_) return window_gone(label_);
  gtk_widget_show_all(GTK_WIDGET(window_));
  wait_for([&] {
    auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
    return frame && frame.value().viewable;
  });
  return {};
}

Outcome GtkWebWindow::hide() {
  if (destroyed_) return window_gone(label_);
  gtk_widget_hide(GTK_WIDGET(window_));
  if (gtk_widget_get_realized(GTK_WIDGET(window_))) {
    wait_for([&] {
      auto frame = read_frame_geometry(gtk_widget_get_window(GTK_WIDGET(window_)));
      return !frame || !frame.value().viewable;
    });
  }
  return {};
}

Outcome GtkWebWindow::set_focus() {
  if (destroyed_) return window_gone(label_);
  if (focus_handler_) {
    focus_handler_();
    return {};
  }
  gtk_window_present(window_);
  return {};
}

Outcome GtkWebWindow::unminimize() {
  if (destroyed_) return window_gone(label_);
  gtk_window_deiconify(window_);
  return {};
}

Outcome GtkWebWindow::start_dragging() {
  if (auto ok = need_realized(); !ok) return ok.error();
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Error{"no pointer device to drag the window with"};
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return {};
}

Outcome GtkWebWindow::close() {
  if (destroyed_) return window_gone(label_);
  gtk_window_close(window_);
  return {};
}

void GtkWebWindow::deliver(const Json& message) {
  if (destroyed_) return;
  std::string text = message.dump();
  // QF_KEY_TIMING: when an Option tap leaves for each page, next to the key monitor's own times.
  static const bool key_timing = g_getenv("QF_KEY_TIMING") != nullptr;
  if (key_timing && message.value("event", "") == "floater-option-tap") {
    g_printerr("[key-timing] deliver option tap to %s: %.1f ms\n", label().c_str(),
               g_get_monotonic_time() / 1000.0);
  }
  GVariantDict dict;
  g_variant_dict_init(&dict, nullptr);
  g_variant_dict_insert(&dict, "message", "s", text.c_str());
  webkit_web_view_call_async_javascript_function(view_, kDeliverBody, -1, g_variant_dict_end(&dict),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

gboolean GtkWebWindow::delete_event_cb(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->shell_.window_close_requested(*window);
  return FALSE;  // The close is never vetoed.
}

void GtkWebWindow::destroy_cb(GtkWidget*, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  window->destroyed_ = true;
  window->shell_.window_destroyed(*window);
}

void GtkWebWindow::view_close_cb(WebKitWebView*, gpointer self) {
  (void)static_cast<GtkWebWindow*>(self)->close();
}

gboolean GtkWebWindow::window_state_event_cb(GtkWidget*, GdkEventWindowState* event,
                                             gpointer self) {
  static_cast<GtkWebWindow*>(self)->state_ = event->new_window_state;
  return FALSE;
}

gboolean GtkWebWindow::script_message_cb(WebKitUserContentManager*, JSCValue* message,
                                         WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<GtkWebWindow*>(self);
  if (!jsc_value_is_string(message)) {
    webkit_script_message_reply_return_error_message(reply, "bridge messages must be strings");
    return TRUE;
  }
  g_autofree char* text = jsc_value_to_string(message);
  window->shell_.handle_page_message(*window, text, reply, jsc_value_get_context(message));
  return TRUE;
}

gboolean GtkWebWindow::permission_request_cb(WebKitWebView*, WebKitPermissionRequest* request,
                                             gpointer) {
  // Dictation needs the microphone; nothing else is granted to the page.
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_audio_device(media) &&
        !webkit_user_media_permission_is_for_video_device(media) &&
        !webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
  }
  webkit_permission_request_deny(request);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------
// GtkShell

GtkShell::GtkShell(ShellConfig config, std::span<const EmbeddedAsset> assets, LaunchOptions options)
    : config_(std::move(config)), options_(options), assets_(assets) {
  tolerate_lost_windows(gdk_display_get_default());
  // Browser storage (local storage, IndexedDB, cookies) lives in the program's data directory;
  // QF_DATA_DIR moves it, for example to keep tests away from a user's own data.
  const char* data_override = g_getenv("QF_DATA_DIR");
  g_autofree char* data_dir =
      data_override ? g_build_filename(data_override, "webkit", nullptr)
                    : g_build_filename(g_get_user_data_dir(), "quorix-flow", "webkit", nullptr);
  g_autofree char* cache_dir =
      data_override ? g_build_filename(data_override, "cache", nullptr)
                    : g_build_filename(g_get_user_cache_dir(), "quorix-flow", nullptr);
  g_autoptr(WebKitWebsiteDataManager) data_manager = webkit_website_data_manager_new(
      "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr);
  context_ = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data_manager));
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, uri_scheme_cb, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // Remote control is possible only when the program was started for it.
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(automation_started_cb), this);
  }
  loop_ = g_main_loop_new(nullptr, FALSE);
  gdk_window_add_filter(nullptr, x_event_filter, this);

  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (exe) restart_argv_ = {exe};
}

GtkShell::~GtkShell() {
  gdk_window_remove_filter(nullptr, x_event_filter, this);
  windows_.clear();
  g_main_loop_unref(loop_);
}

void GtkShell::attach(const CommandTable* commands, ShellServices* services) {
  commands_ = commands;
  services_ = services;
}

std::string GtkShell::url_for_route(const std::string& route) const {
  // The same choice as the pages' policy, so that a page never runs under the other source's one.
  std::string base = compiled_frontend_source() == FrontendSource::kDevelopmentServer
                         ? config_.dev_frontend_url
                         : std::string(kOrigin) + "/";
  std::string path = route;
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return base + path;
}

Result<Window*> GtkShell::create_window(const WindowSpec& window_spec) {
  if (find_window(window_spec.label)) {
    return Error{"a window labelled `" + window_spec.label + "` already exists"};
  }
  WebKitWebView* related = windows_.empty() ? nullptr : windows_.front()->web_view();
  windows_.push_back(std::make_unique<GtkWebWindow>(*this, window_spec, related));
  return static_cast<Window*>(windows_.back().get());
}

Window* GtkShell::find_window(const std::string& label) {
  return web_window(label);
}

GtkWebWindow* GtkShell::web_window(const std::string& label) {
  for (auto& window : windows_) {
    if (window->label() == label && !window->destroyed_) return window.get();
  }
  return nullptr;
}

std::vector<Window*> GtkShell::windows() {
  std::vector<Window*> all;
  for (auto& window : windows_) {
    if (!window->destroyed_) all.push_back(window.get());
  }
  return all;
}

Result<std::optional<Monitor>> GtkShell::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{"no display"};
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  // X servers without a configured primary output (Xvfb among them) name none; the first
  // monitor then plays that role, as it does for the desktop's own panels.
  if (!monitor && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (!monitor) return std::optional<Monitor>();
  return std::optional<Monitor>(monitor_from_gdk(monitor));
}

Result<std::vector<Monitor>> GtkShell::available_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Error{"no display"};
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(monitor_from_gdk(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

Outcome GtkShell::exit(int code) {
  exit_code_ = code;
  if (exit_hook_) exit_hook_(code);
  g_main_loop_quit(loop_);
  return {};
}

void GtkShell::restart() {
  if (restart_argv_.empty()) {
    std::cerr << "Failed to restart: the executable's path is unknown\n";
    return;
  }
  std::vector<char*> argv;
  for (auto& arg : restart_argv_) argv.push_back(arg.data());
  argv.push_back(nullptr);
  g_autoptr(GError) error = nullptr;
  if (!g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr,
                     &error)) {
    std::cerr << "Failed to restart: " << error->message << '\n';
    return;
  }
  for (Window* window : windows()) {
    if (window->label() != "main") (void)window->close();
  }
  (void)exit(0);
}

int GtkShell::run_loop() {
  if (!exit_code_) g_main_loop_run(loop_);
  return exit_code_.value_or(0);
}

Outcome GtkShell::emit_all(const std::string& event, const Json& payload) {
  Json message = {{"kind", "event"}, {"event", event}, {"payload", payload}};
  for (auto& window : windows_) window->deliver(message);
  return {};
}

Outcome GtkShell::emit_to(const std::string& label, const std::string& event, const Json& payload) {
  GtkWebWindow* window = web_window(label);
  if (!window) return Error{"window `" + label + "` not found"};
  window->deliver(Json{{"kind", "event"}, {"event", event}, {"payload", payload}});
  return {};
}

namespace {

std::string channel_key(const ChannelRef& channel) {
  return channel.window_label + '\n' + channel.page_id + '\n' + std::to_string(channel.id);
}

}  // namespace

void GtkShell::send(const ChannelRef& channel, const Json& message) {
  GtkWebWindow* window = web_window(channel.window_label);
  if (!window) return;
  std::int64_t index = channel_counters_[channel_key(channel)]++;
  window->deliver(Json{{"kind", "channel"},
                       {"page", channel.page_id},
                       {"id", channel.id},
                       {"index", index},
                       {"payload", message}});
}

void GtkShell::release(const ChannelRef& channel) {
  channel_counters_.erase(channel_key(channel));
}

void GtkShell::post_main(std::function<void()> task) {
  tasks_.post_main(std::move(task));
}

void GtkShell::spawn_blocking(std::function<void()> task) {
  tasks_.spawn_blocking(std::move(task));
}

void GtkShell::handle_page_message(GtkWebWindow& window, const std::string& message,
                                   WebKitScriptMessageReply* reply, JSCContext* context) {
  if (!commands_ || !services_) {
    webkit_script_message_reply_return_error_message(reply, "the shell is not ready");
    return;
  }
  auto* held_reply = webkit_script_message_reply_ref(reply);
  auto* held_context = JSC_CONTEXT(g_object_ref(context));
  // The page always receives one JSON text: {"ok": value} or {"error": text}.
  Reply respond = [held_reply, held_context](Result<Json> result) {
    Json answer =
        result ? Json{{"ok", std::move(result.value())}} : Json{{"error", result.error().message}};
    std::string text = answer.dump(-1, ' ', false, Json::error_handler_t::replace);
    g_autoptr(JSCValue) value = jsc_value_new_string(held_context, text.c_str());
    webkit_script_message_reply_return_value(held_reply, value);
    webkit_script_message_reply_unref(held_reply);
    g_object_unref(held_context);
  };
  commands_->dispatch_message(message, window.label(), config_.capability, *services_,
                              std::move(respond));
}

void GtkShell::window_close_requested(GtkWebWindow& window) {
  if (services_) handle_window_event(window.label(), WindowEvent::kCloseRequested, *services_);
}

void GtkShell::window_destroyed(GtkWebWindow& window) {
  std::string prefix = window.label() + '\n';
  std::erase_if(channel_counters_,
                [&](const auto& entry) { return entry.first.starts_with(prefix); });
  // Once the program has decided to end, the windows going away are part of that.
  if (services_ && !exit_code_) {
    handle_window_event(window.label(), WindowEvent::kDestroyed, *services_);
  }
}

// Watches what the X server says about the windows' X windows before GDK handles it: the serial
// of the latest ConfigureNotify (the window manager's answer to a geometry request, whether or
// not it did what was asked), and a window destroyed by someone else.
GdkFilterReturn GtkShell::x_event_filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  const auto* event = static_cast<const XEvent*>(xevent);
  if (event->type != ConfigureNotify && event->type != DestroyNotify) return GDK_FILTER_CONTINUE;
  for (auto& window : static_cast<GtkShell*>(self)->windows_) {
    if (window->destroyed_) continue;
    GtkWidget* widget = GTK_WIDGET(window->window_);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    if (!gdk_window || !GDK_IS_X11_WINDOW(gdk_window)) continue;
    ::Window xid = GDK_WINDOW_XID(gdk_window);
    if (event->type == ConfigureNotify && event->xconfigure.window == xid) {
      window->configure_serial_ = std::max(window->configure_serial_, event->xconfigure.serial);
    } else if (event->type == DestroyNotify && event->xdestroywindow.window == xid &&
               event->xdestroywindow.event == xid) {
      // Destroyed under the program (xkill, a crashed window manager): the window goes as if it
      // had been closed. Left to GDK, the GDK window would already be gone when GTK takes the
      // widgets down, and GTK then fails checks on its frame clock. The requests that destroying
      // sends about the vanished X window fail, and those failures are expected.
      GdkDisplay* display = gtk_widget_get_display(widget);
      gdk_x11_display_error_trap_push(display);
      gtk_widget_destroy(widget);
      gdk_x11_display_error_trap_pop_ignored(display);
      return GDK_FILTER_REMOVE;
    }
  }
  return GDK_FILTER_CONTINUE;
}

void GtkShell::automation_started_cb(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  // The driver matches a session's requested browser name and version against these.
  AutomationIdentity identity = automation_identity(shell->config_);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, identity.name.c_str());
  webkit_application_info_set_version(info, identity.major, identity.minor, identity.micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(create_automation_view_cb), self);
}

WebKitWebView* GtkShell::create_automation_view_cb(WebKitAutomationSession* session,
                                                   gpointer self) {
  // The session's first browsing context is the main window. Later requests for a new tab or
  // window are refused: the program's windows are its own two, and the panel's view joins the
  // session by itself when the panel is created.
  constexpr const char* kHandedOut = "qf-main-view-handed-out";
  if (g_object_get_data(G_OBJECT(session), kHandedOut)) return nullptr;
  GtkWebWindow* main = static_cast<GtkShell*>(self)->web_window("main");
  if (!main) return nullptr;
  g_object_set_data(G_OBJECT(session), kHandedOut, GINT_TO_POINTER(1));
  return main->web_view();
}

void GtkShell::uri_scheme_cb(WebKitURISchemeRequest* request, gpointer self) {
  auto* shell = static_cast<GtkShell*>(self);
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse asset =
      serve_asset(shell->assets_, path ? path : "/", shell->config_.content_security_policy);

  g_autoptr(GBytes) bytes = g_bytes_new(asset.body.data(), asset.body.size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
  webkit_uri_scheme_response_set_status(response, asset.status,
                                        asset.status == 200 ? "OK" : nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : asset.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // Takes ownership.
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace qf
