// In-memory stand-ins for the platform interfaces, for unit tests of the shell's logic. Every call
// that changes something is appended to one shared log, so a test can check the order of steps
// across windows, panels and events; any operation can be made to fail by name.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bridge/channel.h"
#include "bridge/command_table.h"
#include "platform/main_thread.h"
#include "platform/panel_service.h"
#include "platform/window_system.h"

namespace qf::testing {

using CallLog = std::vector<std::string>;

// Formats a position as "x,y" for the call log, so {10, 20} becomes "10,20" in an entry such as
// "main.set_position 10,20".
inline std::string to_text(Position p) {
  return std::to_string(p.x) + "," + std::to_string(p.y);
}
// Formats a size as "widthxheight", so {800, 600} becomes "800x600".
inline std::string to_text(Size s) {
  return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Operations that a test makes fail: operation name → error text. Queries are named as the
// Window methods ("outer_size"), changes too ("set_size").
using Failures = std::map<std::string, std::string>;

// A window whose geometry and flags are plain fields. Changes are logged as "<label>.<op> <arg>".
class FakeWindow final : public Window {
 public:
  // The log is held by reference and shared with every other fake, so it must outlive this window;
  // FakeShell guarantees this by declaring its log first.
  FakeWindow(std::string label, CallLog& log) : label_(std::move(label)), log_(log) {}

  // Outer and inner queries read the same position and size fields, so these fakes report no frame
  // offset between them.
  Position position{0, 0};
  Size size{800, 600};
  double scale = 1.0;
  bool visible = true;
  bool decorated = true;
  bool resizable = true;
  bool on_top = false;
  bool skip_taskbar = false;
  bool focused = false;
  bool minimized = false;
  std::optional<Monitor> monitor;
  // Keyed by operation name. An entry makes that query or change return an Error carrying the
  // mapped text.
  Failures failures;

  const std::string& label() const override { return label_; }

  Result<Position> outer_position() const override { return read("outer_position", position); }
  Result<Position> inner_position() const override { return read("inner_position", position); }
  Result<Size> outer_size() const override { return read("outer_size", size); }
  Result<Size> inner_size() const override { return read("inner_size", size); }
  Result<double> scale_factor() const override { return read("scale_factor", scale); }
  Result<bool> is_visible() const override { return read("is_visible", visible); }
  Result<bool> is_minimized() const override { return read("is_minimized", minimized); }
  // Unlike the other flag queries, maximized has no backing field, so this reports false unless a
  // failure is set; title likewise always yields "Fake".
  Result<bool> is_maximized() const override { return read("is_maximized", false); }
  Result<bool> is_focused() const override { return read("is_focused", focused); }
  Result<bool> is_decorated() const override { return read("is_decorated", decorated); }
  Result<bool> is_resizable() const override { return read("is_resizable", resizable); }
  Result<std::string> title() const override { return read("title", std::string("Fake")); }
  Result<std::optional<Monitor>> current_monitor() const override {
    return read("current_monitor", monitor);
  }

  // The lambdas capture by reference and run inside change() only after the failure check, so a
  // failed change leaves the field untouched.
  Outcome set_position(Position p) override {
    return change("set_position", to_text(p), [&] { position = p; });
  }
  Outcome set_size(Size s) override {
    return change("set_size", to_text(s), [&] { size = s; });
  }
  Outcome set_decorations(bool on) override {
    return change("set_decorations", flag(on), [&] { decorated = on; });
  }
  Outcome set_resizable(bool on) override {
    return change("set_resizable", flag(on), [&] { resizable = on; });
  }
  Outcome set_skip_taskbar(bool on) override {
    return change("set_skip_taskbar", flag(on), [&] { skip_taskbar = on; });
  }
  Outcome set_always_on_top(bool on) override {
    return change("set_always_on_top", flag(on), [&] { on_top = on; });
  }
  Outcome show() override {
    return change("show", "", [&] { visible = true; });
  }
  Outcome hide() override {
    return change("hide", "", [&] { visible = false; });
  }
  Outcome set_focus() override {
    return change("set_focus", "", [&] { focused = true; });
  }
  Outcome unminimize() override {
    return change("unminimize", "", [&] { minimized = false; });
  }
  // Dragging and closing alter no field; they exist only to leave a log entry or return a
  // configured failure.
  Outcome start_dragging() override {
    return change("start_dragging", "", [] {});
  }
  Outcome close() override {
    return change("close", "", [] {});
  }

 private:
  // Renders a flag argument as "true" or "false" in the log.
  static std::string flag(bool on) { return on ? "true" : "false"; }

  // A configured failure wins over the field. On success the value is returned as it is at call
  // time, so a test can change fields between queries.
  template <typename T>
  Result<T> read(const std::string& op, T value) const {
    if (auto it = failures.find(op); it != failures.end()) return Error{it->second};
    return value;
  }

  // Logs first, then checks failures, then applies. A failed change therefore still shows in the
  // log but does not alter state. For example, with failures["set_size"] = "busy", set_size({100,
  // 50}) on "main" logs "main.set_size 100x50", returns "busy" and leaves size at 800x600.
  Outcome change(const std::string& op, const std::string& arg,
                 const std::function<void()>& apply) {
    log_.push_back(label_ + "." + op + (arg.empty() ? "" : " " + arg));
    if (auto it = failures.find(op); it != failures.end()) return Error{it->second};
    apply();
    return {};
  }

  std::string label_;
  CallLog& log_;
};

class FakeWindowSystem final : public WindowSystem {
 public:
  explicit FakeWindowSystem(CallLog& log) : log_(log) {}

  // What primary_monitor() answers.
  Result<std::optional<Monitor>> primary = std::optional<Monitor>();
  // When set, create_window fails with this text.
  std::optional<std::string> create_failure;
  // Every window_spec create_window was called with.
  std::vector<WindowSpec> created;
  // Applied to every window that create_window makes, before it is returned.
  std::function<void(FakeWindow&)> on_create;

  // Windows are owned through unique_ptr, so the returned reference stays valid as the vector
  // grows. Labels are not checked for duplicates.
  FakeWindow& add(const std::string& label) {
    windows_.push_back(std::make_unique<FakeWindow>(label, log_));
    return *windows_.back();
  }
  // Linear search that returns the first window with the label, or nullptr when none matches; with
  // duplicate labels, later windows are never found.
  FakeWindow* fake(const std::string& label) {
    for (auto& w : windows_) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }

  // The log entry and the recorded spec are added before the failure check, so a refused creation
  // is still visible to the test. Only visibility and inner size come from the spec; position
  // stays at its default.
  Result<Window*> create_window(const WindowSpec& window_spec) override {
    log_.push_back("create_window " + window_spec.label + " " + window_spec.route);
    created.push_back(window_spec);
    if (create_failure) return Error{*create_failure};
    FakeWindow& window = add(window_spec.label);
    window.visible = window_spec.visible;
    window.size = window_spec.inner_size_points;
    // Runs after the spec fields are copied, so a test hook can override them, for example to mark
    // the new window focused.
    if (on_create) on_create(window);
    return static_cast<Window*>(&window);
  }
  Window* find_window(const std::string& label) override { return fake(label); }
  // Returns windows in the order they were added or created.
  std::vector<Window*> windows() override {
    std::vector<Window*> all;
    for (auto& w : windows_) all.push_back(w.get());
    return all;
  }
  Result<std::optional<Monitor>> primary_monitor() override { return primary; }
  // Derived from primary: one monitor when primary succeeded and holds a value, otherwise an empty
  // list. An error in primary becomes an empty list rather than an error.
  Result<std::vector<Monitor>> available_monitors() override {
    if (primary && primary.value()) return std::vector<Monitor>{*primary.value()};
    return std::vector<Monitor>{};
  }
  // Only logs; it never fails and does not stop anything.
  Outcome exit(int code) override {
    log_.push_back("exit " + std::to_string(code));
    return {};
  }
  void restart() override { log_.push_back("restart"); }

 private:
  CallLog& log_;
  std::vector<std::unique_ptr<FakeWindow>> windows_;
};

// Keeps "converted" labels; panel operations on an unregistered label are not logged, as the real
// service skips them.
class FakePanelService final : public PanelService {
 public:
  explicit FakePanelService(CallLog& log) : log_(log) {}

  std::optional<std::string> convert_failure;
  std::map<std::string, PanelPointerActions> pointer_actions;

  // Logs before the failure check. On failure the label is not registered, so every later panel
  // call on it goes unlogged. Converting twice stores the label twice, and is_registered is still
  // true.
  Outcome convert(Window& window) override {
    log_.push_back("panel.convert " + window.label());
    if (convert_failure) return Error{*convert_failure};
    registered_.push_back(window.label());
    return {};
  }
  bool is_registered(const std::string& label) const override {
    return std::find(registered_.begin(), registered_.end(), label) != registered_.end();
  }
  void set_level(const std::string& label, int level) override {
    panel_op(label, "set_level " + std::to_string(level));
  }
  // Actions are kept only for registered labels, and a second call replaces the earlier actions
  // for that label.
  void set_pointer_actions(const std::string& label, PanelPointerActions actions) override {
    if (!is_registered(label)) return;
    panel_op(label, "set_pointer_actions");
    pointer_actions[label] = std::move(actions);
  }
  // Not tied to a label, so it is logged whether or not any window was converted.
  void apply_panel_behaviour_to_all() override { log_.push_back("panel.apply_panel_behaviour"); }
  void order_front_regardless(const std::string& label) override {
    panel_op(label, "order_front_regardless");
  }
  void make_key(const std::string& label) override { panel_op(label, "make_key"); }
  void resign_key(const std::string& label) override { panel_op(label, "resign_key"); }

 private:
  // Entries read "panel.<op> <label>", e.g. "panel.set_level 3 hud". Unregistered labels produce
  // nothing.
  void panel_op(const std::string& label, const std::string& op) {
    if (is_registered(label)) log_.push_back("panel." + op + " " + label);
  }
  CallLog& log_;
  std::vector<std::string> registered_;
};

class FakeEventSink final : public EventSink {
 public:
  explicit FakeEventSink(CallLog& log) : log_(log) {}

  std::vector<std::pair<std::string, Json>> emitted;
  bool fail = false;

  // The event is logged and recorded even when fail is set; fail only changes the returned
  // Outcome.
  Outcome emit_all(const std::string& event, const Json& payload) override {
    log_.push_back("emit " + event + " " + payload.dump());
    emitted.emplace_back(event, payload);
    if (fail) return Error{"emit refused"};
    return {};
  }
  // Targeted emits are only logged, are not added to emitted, and always succeed.
  Outcome emit_to(const std::string& label, const std::string& event,
                  const Json& payload) override {
    log_.push_back("emit_to " + label + " " + event + " " + payload.dump());
    return {};
  }
  // Channel sends leave no trace in the log.
  void send(const ChannelRef&, const Json&) override {}

 private:
  CallLog& log_;
};

// Holds main-thread tasks until the test runs them, so a test sees what runs where and when.
class FakeTaskRunner final : public TaskRunner {
 public:
  // Queuing only; nothing runs until the test calls run_main.
  void post_main(std::function<void()> task) override { main_.push_back(std::move(task)); }
  void spawn_blocking(std::function<void()> task) override {
    background_.push_back(std::move(task));
  }

  std::size_t pending_main() const { return main_.size(); }
  // Runs every queued main-thread task, including ones queued meanwhile.
  void run_main() {
    // Each task is moved out and popped before it runs, so a task that posts more work appends
    // safely and that work runs in the same call. A task that always reposts itself keeps this
    // loop running forever.
    while (!main_.empty()) {
      auto task = std::move(main_.front());
      main_.pop_front();
      task();
    }
  }
  // Discards the queued main-thread tasks without running them, as a main loop that ends would.
  void drop_main() { main_.clear(); }

 private:
  std::deque<std::function<void()>> main_;
  std::deque<std::function<void()>> background_;
};

// All the fakes wired into one ShellServices.
struct FakeShell {
  // Declared before the fakes because members are built in declaration order and destroyed in
  // reverse, so the shared log exists for the whole lifetime of each fake.
  CallLog log;
  FakeWindowSystem windows{log};
  FakePanelService panels{log};
  FakeEventSink events{log};
  FakeTaskRunner tasks;
  std::ostringstream out;
  std::ostringstream err;
  // Holds raw pointers to the members above, which is why copying is deleted: a copy's services
  // would point into the original object.
  ShellServices services;

  FakeShell() {
    services.windows = &windows;
    services.events = &events;
    services.tasks = &tasks;
    services.panels = &panels;
    services.out = &out;
    services.err = &err;
  }
  FakeShell(const FakeShell&) = delete;
  FakeShell& operator=(const FakeShell&) = delete;
};

}  // namespace qf::testing
