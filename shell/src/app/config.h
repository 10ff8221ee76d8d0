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

  // The policy the pages run under: the development one when the pages come from the
  // development server, else the one the embedded assets are served with.
  const std::string& page_content_security_policy() const;
};

// Builds and checks the compiled-in configuration. `production_host` is the backend's HTTPS host.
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
