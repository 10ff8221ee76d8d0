// The command bridge's dispatch: named commands with typed arguments, answered with a JSON value
// or one error text.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

#include "base/result.h"
#include "bridge/args.h"
#include "bridge/channel.h"
#include "bridge/json.h"

namespace qf {

class WindowSystem;
class HotKeyService;
class KeyMonitor;
class PanelService;
class Opener;
class PermissionProbe;
class TaskRunner;
class StreamingHttpClient;
struct Capability;

// The services commands reach. Pointers are never null while the application runs; tests fill in
// what a command under test needs.
struct ShellServices {
  WindowSystem* windows = nullptr;
  EventSink* events = nullptr;
  TaskRunner* tasks = nullptr;
  HotKeyService* hotkeys = nullptr;
  KeyMonitor* key_monitor = nullptr;
  PanelService* panels = nullptr;
  Opener* opener = nullptr;
  PermissionProbe* permissions = nullptr;
  StreamingHttpClient* http = nullptr;
  // Where `log_to_terminal` writes (standard output) and where diagnostics go (standard error).
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
};

// What a command knows about its call.
struct CommandContext {
  std::string window_label;
  ShellServices& services;
};

// Completes a call. Called exactly once, on the main thread.
using Reply = std::function<void(Result<Json>)>;

class CommandTable {
 public:
  enum class Mode { kSync, kAsync };

  // Registers a command that runs on the main thread and answers before the dispatcher returns.
  // `parse` runs first; the body runs only when every argument is valid.
  template <typename Params>
  void add_sync(std::string name, std::function<Result<Params>(const Args&)> parse,
                std::function<Result<Json>(Params&, CommandContext&)> body) {
    add(std::move(name), Mode::kSync,
        [parse = std::move(parse), body = std::move(body)](const Args& args, CommandContext& ctx,
                                                           Reply reply) {
          auto params = parse(args);
          if (!params) return reply(params.error());
          reply(body(params.value(), ctx));
        });
  }

  // Registers a command that starts its work without blocking the main thread and replies later.
  template <typename Params>
  void add_async(std::string name, std::function<Result<Params>(const Args&)> parse,
                 std::function<void(Params&&, CommandContext&, Reply)> body) {
    add(std::move(name), Mode::kAsync,
        [parse = std::move(parse), body = std::move(body)](const Args& args, CommandContext& ctx,
                                                           Reply reply) {
          auto params = parse(args);
          if (!params) return reply(params.error());
          body(std::move(params.value()), ctx, std::move(reply));
        });
  }

  // Registers a core operation that a window may call only when its capability grants
  // `permission`.
  template <typename Params>
  void add_core(std::string name, std::string permission,
                std::function<Result<Params>(const Args&)> parse,
                std::function<Result<Json>(Params&, CommandContext&)> body) {
    add_sync<Params>(name, std::move(parse), std::move(body));
    entries_[name].permission = std::move(permission);
  }

  bool contains(const std::string& name) const { return entries_.count(name) != 0; }
  // The permission a core operation needs, or nullptr for the program's own commands.
  const std::string* required_permission(const std::string& name) const;
  Mode mode(const std::string& name) const;

  // Runs `name` with `args` for the window `window_label`. Unknown names, refused core
  // operations and argument errors are answered through `reply` like any other failure.
  void dispatch(const std::string& name, const Json& args, const std::string& window_label,
                const Capability& capability, ShellServices& services, Reply reply) const;

  // Decodes one page message {"cmd": name, "args": {...}} and dispatches it.
  void dispatch_message(const std::string& message, const std::string& window_label,
                        const Capability& capability, ShellServices& services, Reply reply) const;

 private:
  using Invoker = std::function<void(const Args&, CommandContext&, Reply)>;
  struct Entry {
    Mode mode;
    Invoker invoke;
    std::string permission;
  };
  void add(std::string name, Mode mode, Invoker invoke);

  std::map<std::string, Entry> entries_;
};

// The parse function of a command without arguments.
struct NoParams {};
inline Result<NoParams> no_params(const Args&) {
  return NoParams{};
}

}  // namespace qf
