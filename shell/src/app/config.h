// The shell's compiled-in configuration: identity, content security policies, windows and the
// capability that says which core operations the two windows may call.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/window_system.h"

namespace qf {

// Which windows may use which core operations of the window shell.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;

  bool applies_to(const std::string& window_label) const;
  bool grants(const std::string& permission) const;
};

struct ShellConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string entry_document;
  std::string dev_frontend_url;
  std::string content_security_policy;
  std::string dev_content_security_policy;
  // The backend's production HTTPS host.
  std::string backend_host;
  std::vector<WindowSpec> windows;
  Capability capability;

  // The policy the pages of this build run under (content_security_policy_for the compiled-in
  // front-end source).
  const std::string& page_content_security_policy() const;
};

// Where the pages come from: the UI compiled into the executable, or the development server.
enum class FrontendSource { kEmbedded, kDevelopmentServer };

// The source this build loads its pages from: the development server in builds configured with
// QF_DEV_FRONTEND, else the embedded UI.
FrontendSource compiled_frontend_source();

// The policy pages from `source` run under: the development one for the development server, which
// sends no policy of its own, else the one the embedded assets are served with.
const std::string& content_security_policy_for(const ShellConfig& config, FrontendSource source);

// Builds and checks the compiled-in configuration. `production_host` is the backend's HTTPS host.
Result<ShellConfig> build_shell_config(const std::string& production_host);

// The product's name, as windows, --version and automation sessions show it.
inline constexpr const char* kProductName = "Quorix Flow";

// The version of this build: the project version CMake configured (QF_VERSION).
const char* compiled_version();

// The backend host compiled into this build (QF_BACKEND_HOST at configure time).
const char* compiled_backend_host();

// Runs `build` on a new thread with a stack of `stack_bytes` and waits for it. Returns nothing
// when that thread cannot be created.
std::optional<Result<ShellConfig>> build_on_thread(std::function<Result<ShellConfig>()> build,
                                                   std::size_t stack_bytes);

// Stack size of the configuration thread.
inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;

}  // namespace qf
