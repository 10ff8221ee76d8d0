// Fakes of the hot-key service, key monitor, permission probe and opener for unit tests.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "bridge/command_table.h"
#include "hotkeys/key_combination.h"
#include "platform/hotkey_service.h"
#include "platform/key_monitor.h"
#include "platform/main_thread.h"
#include "platform/system_services.h"

namespace qf::testing {

// Keeps the registered combinations like the real service and logs every call. Combinations in
// `taken` behave as if another application held them.
class FakeHotKeyService final : public HotKeyService {
 public:
  // One entry per call, such as "register Shift+KeyX" or "unregister all", written before any
  // check, so refused calls are logged too.
  std::vector<std::string> log;
  std::vector<HotKeySpec> taken;
  bool refuse_unregister_all = false;
  HotKeyHandler handler;

  void set_handler(HotKeyHandler h) override { handler = std::move(h); }
  // The already-registered check comes first, so a combination that is both registered and taken
  // reports "already registered".
  Outcome register_hotkey(const HotKeySpec& combo) override {
    log.push_back("register " + describe_hotkey(combo));
    if (is_registered(combo)) return Error{describe_hotkey(combo) + " is already registered"};
    if (std::find(taken.begin(), taken.end(), combo) != taken.end()) {
      return Error{describe_hotkey(combo) + " is already taken by another application"};
    }
    registered_.push_back(combo);
    return {};
  }
  Outcome unregister_hotkey(const HotKeySpec& combo) override {
    log.push_back("unregister " + describe_hotkey(combo));
    auto found = std::find(registered_.begin(), registered_.end(), combo);
    if (found == registered_.end()) return Error{describe_hotkey(combo) + " is not registered"};
    registered_.erase(found);
    return {};
  }
  // When refused, the registered list is left unchanged.
  Outcome unregister_all() override {
    log.push_back("unregister all");
    if (refuse_unregister_all) return Error{"the X connection is gone"};
    registered_.clear();
    return {};
  }
  bool is_registered(const HotKeySpec& combo) const override {
    return std::find(registered_.begin(), registered_.end(), combo) != registered_.end();
  }
  // In registration order, because new combinations are appended and removals erase in place.
  const std::vector<HotKeySpec>& registered() const { return registered_; }

 private:
  std::vector<HotKeySpec> registered_;
};

// Counts as installed exactly when it holds a handler. A refused install leaves the handler empty.
class FakeKeyMonitor final : public KeyMonitor {
 public:
  std::optional<Error> refuse;
  KeyEventHandler handler;

  Outcome install(KeyEventHandler h) override {
    if (refuse) return *refuse;
    handler = std::move(h);
    return {};
  }
  bool installed() const override { return static_cast<bool>(handler); }
};

// By default global keys can be observed and one audio capture source is reported.
class FakePermissionProbe final : public PermissionProbe {
 public:
  bool global_keys = true;
  Result<int> sources = 1;

  bool can_observe_global_keys() const override { return global_keys; }
  Result<int> audio_capture_sources() const override { return sources; }
};

// Records each argv unless refuse is set. program_installed answers from the installed list.
class FakeOpener final : public Opener {
 public:
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> installed;
  std::optional<std::string> refuse;

  Outcome spawn_detached(const std::vector<std::string>& argv) override {
    if (refuse) return Error{*refuse};
    started.push_back(argv);
    return {};
  }
  bool program_installed(const std::string& program) const override {
    return std::find(installed.begin(), installed.end(), program) != installed.end();
  }
};

// Runs a command of `table` as the main window would and returns what it answered. Background
// work and main-thread hops run inline, so asynchronous commands answer before this returns.
inline std::optional<Result<Json>> call_command(const CommandTable& table, ShellServices& services,
                                                const std::string& name, const Json& args) {
  class InlineTasks final : public TaskRunner {
   public:
    void post_main(std::function<void()> task) override { task(); }
    void spawn_blocking(std::function<void()> task) override { task(); }
  };
  // A single shared instance. It stays in services after the call, while a services object that
  // already has a task runner keeps its own.
  static InlineTasks tasks;
  if (!services.tasks) services.tasks = &tasks;
  // The capability is named "default" and lists "main", which is the same window the command is
  // dispatched from.
  Capability capability{"default", {"main"}, {}};
  std::optional<Result<Json>> answer;
  table.dispatch(name, args, "main", capability, services,
                 [&](Result<Json> result) { answer.emplace(std::move(result)); });
  // Stays nullopt if the command never answered.
  return answer;
}

}  // namespace qf::testing
