/*
 * Assembles the compiled-in shell configuration and the helpers that read it. build_shell_config
 * first rejects a bad backend host. It then fills in the identity, both content security policies,
 * the single main window and the default capability, and refuses duplicate window labels.
 * Capability lookups are linear, exact-match searches, and preprocessor macros fix the front-end
 * source, backend host and version at build time. build_on_thread runs a configuration builder on
 * a pthread with a chosen stack size and blocks until it finishes.
 */
#include "app/config.h"

#include <pthread.h>

#include <algorithm>
#include <set>

namespace qf {
namespace {

constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' "
    "data: blob:; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval' "
    "'wasm-unsafe-eval'; connect-src * ws: wss:; worker-src 'self' blob: data:; object-src "
    "'none';";

constexpr const char* kDevContentSecurityPolicy =
    "default-src 'self'; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
    "connect-src * ws: wss:;";

// The window shell's default permission sets that the capability grants, spelled out. Window
// permissions are queries only: nothing that moves, resizes or restyles a window.
const std::vector<std::string>& granted_permissions() {
  // The list is initialised on first call and shared afterwards; build_shell_config copies it into
  // the capability, so editing that copy leaves this list unchanged.
  static const std::vector<std::string> kPermissions = {
      // Paths, resources and images. The shell has no menu or tray of its own, so nothing about
      // them is granted.
      "core:path:default", "core:resources:default", "core:image:default",
      // Events.
      "core:event:allow-listen", "core:event:allow-unlisten", "core:event:allow-emit",
      "core:event:allow-emit-to",
      // Window queries.
      "core:window:allow-inner-position", "core:window:allow-outer-position",
      "core:window:allow-inner-size", "core:window:allow-outer-size",
      "core:window:allow-current-monitor", "core:window:allow-primary-monitor",
      "core:window:allow-available-monitors", "core:window:allow-scale-factor",
      "core:window:allow-is-visible", "core:window:allow-is-minimized",
      "core:window:allow-is-maximized", "core:window:allow-is-focused",
      "core:window:allow-is-decorated", "core:window:allow-is-resizable", "core:window:allow-title",
      "core:window:allow-theme",
      // Web views.
      "core:webview:allow-webview-position", "core:webview:allow-webview-size",
      "core:webview:allow-get-all-webviews", "core:webview:allow-internal-toggle-devtools",
      // Application information.
      "core:app:allow-name", "core:app:allow-version", "core:app:allow-identifier",
      "core:app:allow-bundle-type",
      // Window dragging from the page.
      "core:window:allow-start-dragging",
      // Global hot keys.
      "global-shortcut:allow-register", "global-shortcut:allow-unregister",
      "global-shortcut:allow-is-registered"};
  // The page has no HTTP client or opener service of the shell to call: it fetches with the web
  // view's own networking, and the shell opens what it needs itself. Nothing is granted for them.
  return kPermissions;
}

}  // namespace

bool Capability::applies_to(const std::string& window_label) const {
  // Labels must match exactly and case-sensitively; an empty windows list applies to no window.
  return std::find(windows.begin(), windows.end(), window_label) != windows.end();
}

bool Capability::grants(const std::string& permission) const {
  // Permissions match exactly, with no wildcard or prefix handling, so "core:window:allow-title"
  // grants only that one string.
  return std::find(permissions.begin(), permissions.end(), permission) != permissions.end();
}

FrontendSource compiled_frontend_source() {
#ifdef QF_DEV_FRONTEND
  return FrontendSource::kDevelopmentServer;
#else
  return FrontendSource::kEmbedded;
#endif
}

const std::string& content_security_policy_for(const ShellConfig& config, FrontendSource source) {
  // The result is a reference into config, so it stays valid only as long as config does.
  return source == FrontendSource::kDevelopmentServer ? config.dev_content_security_policy
                                                      : config.content_security_policy;
}

const std::string& ShellConfig::page_content_security_policy() const {
  return content_security_policy_for(*this, compiled_frontend_source());
}

const char* compiled_backend_host() {
#ifdef QF_BACKEND_HOST
  return QF_BACKEND_HOST;
#else
  return "api.quorixflow.com";
#endif
}

const char* compiled_version() {
#ifdef QF_VERSION
  return QF_VERSION;
#else
  return "0.1.0";
#endif
}

Result<ShellConfig> build_shell_config(const std::string& production_host) {
  // The host may not contain '/', ':', '*' or a space. For example, "example.com:443" fails on the
  // colon, so the host cannot carry a port, path or wildcard.
  if (production_host.empty() || production_host.find_first_of("/:* ") != std::string::npos) {
    return Error{"invalid backend host \"" + production_host + "\" in the shell configuration"};
  }
  ShellConfig config;
  config.product_name = kProductName;
  config.version = compiled_version();
  config.identifier = "com.quorix.flow";
  config.entry_document = "index.html";
  config.dev_frontend_url = "http://localhost:5173/";
  config.content_security_policy = kContentSecurityPolicy;
  config.dev_content_security_policy = kDevContentSecurityPolicy;

  WindowSpec main_window;
  main_window.label = "main";
  main_window.route = "index.html";
  main_window.title = "Quorix Flow";
  main_window.inner_size_points = {1200, 800};
  // Sizes are in points; the minimum is optional and is set here to 800×600.
  main_window.min_inner_size_points = Size{800, 600};
  config.windows.push_back(main_window);

  config.capability.identifier = "default";
  // The capability names both "main" and "floater", while config.windows holds only the main
  // window's spec.
  config.capability.windows = {"main", "floater"};
  config.capability.permissions = granted_permissions();
  config.backend_host = production_host;

  // Labels are checked after all specs are added. With one window this always passes, but any
  // second spec reusing a label would fail the whole build.
  std::set<std::string> labels;
  for (const auto& window : config.windows) {
    if (!labels.insert(window.label).second) {
      return Error{"duplicate window label \"" + window.label + "\" in the shell configuration"};
    }
  }
  return config;
}

namespace {

// The caller and the worker thread share this struct through a pointer; the caller reads result
// only after pthread_join returns.
struct ThreadJob {
  std::function<Result<ShellConfig>()> build;
  std::optional<Result<ShellConfig>> result;
};

void* run_job(void* data) {
  // The void* is the ThreadJob that build_on_thread passed to pthread_create.
  auto* job = static_cast<ThreadJob*>(data);
  job->result.emplace(job->build());
  return nullptr;
}

}  // namespace

std::optional<Result<ShellConfig>> build_on_thread(std::function<Result<ShellConfig>()> build,
                                                   std::size_t stack_bytes) {
  // job lives on the caller's stack, which works only because the thread is joined before this
  // function returns.
  ThreadJob job{std::move(build), std::nullopt};
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return std::nullopt;
  pthread_t thread;
  // The && skips pthread_create when the stack size cannot be set; either failure yields nullopt
  // once the attribute is destroyed.
  bool started = pthread_attr_setstacksize(&attr, stack_bytes) == 0 &&
                 pthread_create(&thread, &attr, run_job, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return std::nullopt;
  pthread_join(thread, nullptr);
  // A joined thread that stored no result is reported as an error; nullopt stays reserved for a
  // thread that could not start.
  if (!job.result) return Result<ShellConfig>(Error{"the configuration thread ended early"});
  return std::move(job.result);
}

}  // namespace qf
