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
  // URL patterns the page's HTTP client may reach, and what the opener may open.
  std::vector<std::string> http_scope;
  std::vector<std::string> opener_scope;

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
  std::vector<WindowSpec> windows;
  Capability capability;
};

// Builds and checks the compiled-in configuration. `production_host` is the backend's HTTPS host
// that the page's HTTP client may reach.
Result<ShellConfig> build_shell_config(const std::string& production_host);

// The backend host compiled into this build (QF_BACKEND_HOST at configure time).
const char* compiled_backend_host();

// Runs `build` on a new thread with a stack of `stack_bytes` and waits for it. Returns nothing
// when that thread cannot be created.
std::optional<Result<ShellConfig>> build_on_thread(std::function<Result<ShellConfig>()> build,
                                                   std::size_t stack_bytes);

// Stack size of the configuration thread.
inline constexpr std::size_t kConfigThreadStack = 8u * 1024u * 1024u;

}  // namespace qf
