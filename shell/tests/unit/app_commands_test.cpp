#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.h"
#include "app/config.h"
#include "platform/window_system.h"

namespace qf {
namespace {

// A window that records the requests made of it and can be told to fail one.
class RecordingWindow : public Window {
 public:
  RecordingWindow(std::string label, std::vector<std::string>& log)
      : label_(std::move(label)), log_(log) {}
  const std::string& label() const override { return label_; }
  Result<Position> outer_position() const override { return Position{}; }
  Result<Position> inner_position() const override { return Position{}; }
  Result<Size> outer_size() const override { return Size{}; }
  Result<Size> inner_size() const override { return Size{1200, 800}; }
  Result<double> scale_factor() const override { return 1.0; }
  Result<bool> is_visible() const override { return true; }
  Result<bool> is_minimized() const override { return false; }
  Result<bool> is_maximized() const override { return false; }
  Result<bool> is_focused() const override { return false; }
  Result<bool> is_decorated() const override { return true; }
  Result<bool> is_resizable() const override { return true; }
  Result<std::string> title() const override { return std::string("Quorix Flow"); }
  Result<std::optional<Monitor>> current_monitor() const override {
    return std::optional<Monitor>();
  }
  Outcome set_position(Position) override { return step("set_position"); }
  Outcome set_size(Size) override { return step("set_size"); }
  Outcome set_decorations(bool) override { return step("set_decorations"); }
  Outcome set_resizable(bool) override { return step("set_resizable"); }
  Outcome set_skip_taskbar(bool) override { return step("set_skip_taskbar"); }
  Outcome set_always_on_top(bool) override { return step("set_always_on_top"); }
  Outcome show() override { return step("show"); }
  Outcome hide() override { return step("hide"); }
  Outcome set_focus() override { return step("set_focus"); }
  Outcome unminimize() override { return step("unminimize"); }
  Outcome start_dragging() override { return step("start_dragging"); }
  Outcome close() override { return step("close"); }

  std::string fail_on;

 private:
  Outcome step(const std::string& name) {
    log_.push_back(label_ + "." + name);
    if (name == fail_on) return Error{name + " refused"};
    return {};
  }
  std::string label_;
  std::vector<std::string>& log_;
};

class FakeWindows : public WindowSystem, public EventSink {
 public:
  RecordingWindow& add(const std::string& label) {
    windows_.push_back(std::make_unique<RecordingWindow>(label, log));
    return *windows_.back();
  }
  Result<Window*> create_window(const WindowSpec& spec) override { return &add(spec.label); }
  Window* find_window(const std::string& label) override {
    for (auto& w : windows_) {
      if (w->label() == label) return w.get();
    }
    return nullptr;
  }
  std::vector<Window*> windows() override {
    std::vector<Window*> all;
    for (auto& w : windows_) all.push_back(w.get());
    return all;
  }
  Result<std::optional<Monitor>> primary_monitor() override { return std::optional<Monitor>(); }
  Result<std::vector<Monitor>> available_monitors() override { return std::vector<Monitor>{}; }
  Outcome exit(int code) override {
    log.push_back("exit " + std::to_string(code));
    return {};
  }
  void restart() override { log.push_back("restart"); }

  Outcome emit_all(const std::string& event, const Json& payload) override {
    log.push_back("emit " + event + " " + payload.dump());
    if (fail_emit) return Error{"emit refused"};
    return {};
  }
  Outcome emit_to(const std::string& label, const std::string& event, const Json& payload) override {
    log.push_back("emit_to " + label + " " + event + " " + payload.dump());
    return {};
  }
  void send(const ChannelRef&, const Json&) override {}

  std::vector<std::string> log;
  bool fail_emit = false;

 private:
  std::vector<std::unique_ptr<RecordingWindow>> windows_;
};

class AppCommandsTest : public ::testing::Test {
 protected:
  AppCommandsTest() : config_(build_shell_config("api.example.test").value()) {
    services_.windows = &fake_;
    services_.events = &fake_;
    services_.out = &out_;
    services_.err = &err_;
    table_ = build_command_table(config_);
  }

  Result<Json> call(const std::string& name, const Json& args, const std::string& window = "main") {
    std::optional<Result<Json>> answer;
    table_.dispatch(name, args, window, config_.capability, services_,
                    [&](Result<Json> r) { answer.emplace(std::move(r)); });
    if (!answer) return Error{"no answer"};
    return std::move(*answer);
  }

  ShellConfig config_;
  FakeWindows fake_;
  std::ostringstream out_, err_;
  ShellServices services_;
  CommandTable table_;
};

TEST_F(AppCommandsTest, GreetAnswersOneLineContainingTheName) {
  auto answer = call("greet", {{"name", "Dr. Jones"}});
  ASSERT_TRUE(answer.ok());
  std::string text = answer.value().get<std::string>();
  EXPECT_NE(text.find("Dr. Jones"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST_F(AppCommandsTest, LogToTerminalWritesEachMessageAsOneLine) {
  ASSERT_TRUE(call("log_to_terminal", {{"message", "first"}}).ok());
  ASSERT_TRUE(call("log_to_terminal", {{"message", ""}}).ok());
  EXPECT_EQ(out_.str(), "first\n\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(AppCommandsTest, OpenMainWindowFocusesRestoresThenEmitsThePayload) {
  fake_.add("floater");
  fake_.add("main");
  auto answer = call("open_main_window_with_report", {{"reportId", -7}, {"openValidation", true}},
                     "floater");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_TRUE(answer.value().is_null());
  EXPECT_EQ(fake_.log, (std::vector<std::string>{
                           "main.set_focus", "main.unminimize",
                           R"(emit open-report-with-validation {"report_id":-7,"open_validation":true})"}));
}

TEST_F(AppCommandsTest, OpenMainWindowFallsBackToAnyWindowOrFails) {
  EXPECT_EQ(call("open_main_window_with_report", {{"reportId", 1}, {"openValidation", false}})
                .error()
                .message,
            "Main window not found");

  fake_.add("floater");
  ASSERT_TRUE(
      call("open_main_window_with_report", {{"reportId", 1}, {"openValidation", false}}).ok());
  EXPECT_EQ(fake_.log.front(), "floater.set_focus");
}

TEST_F(AppCommandsTest, OpenMainWindowStopsAtTheFirstFailingStep) {
  struct Case {
    std::string fail_on;
    bool fail_emit;
    std::string error;
    std::size_t steps;
  };
  const Case cases[] = {
      {"set_focus", false, "set_focus refused", 1},
      {"unminimize", false, "unminimize refused", 2},
      {"", true, "emit refused", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FakeWindows fake;
    fake.add("main").fail_on = c.fail_on;
    fake.fail_emit = c.fail_emit;
    services_.windows = &fake;
    services_.events = &fake;
    auto answer = call("open_main_window_with_report", {{"reportId", 3}, {"openValidation", false}});
    EXPECT_EQ(answer.error().message, c.error);
    EXPECT_EQ(fake.log.size(), c.steps);
  }
}

TEST_F(AppCommandsTest, OpenReportPayloadKeepsItsKeyOrder) {
  const OpenReportPayload payload{2147483647, false};
  EXPECT_EQ(payload.to_json().dump(),
            R"({"report_id":2147483647,"open_validation":false})");
}

TEST_F(AppCommandsTest, RestartAsksTheWindowShellAndNeverAnswers) {
  auto answer = call("restart_app", Json::object());
  EXPECT_EQ(answer.error().message, "no answer");
  EXPECT_EQ(fake_.log, std::vector<std::string>{"restart"});
}

TEST_F(AppCommandsTest, PageEmitsGoToAllWindowsOrOne) {
  ASSERT_TRUE(call("core:event|emit", {{"event", "templates-updated"}}).ok());
  ASSERT_TRUE(call("core:event|emit_to",
                   {{"event", "report-generated"}, {"target", "main"}, {"payload", {1, 2}}})
                  .ok());
  const std::vector<std::string> expected = {"emit templates-updated null",
                                             "emit_to main report-generated [1,2]"};
  EXPECT_EQ(fake_.log, expected);
  EXPECT_FALSE(call("core:event|emit", {{"event", ""}}).ok());
  EXPECT_FALSE(call("core:event|emit", {{"event", "a b"}}).ok());
}

TEST_F(AppCommandsTest, WindowChangesFromThePageAreOutsideTheCapability) {
  fake_.add("main");
  auto refused = call("core:window|set_size", {{"width", 1}, {"height", 1}});
  EXPECT_NE(refused.error().message.find("not allowed on window `main`"), std::string::npos);
  EXPECT_TRUE(fake_.log.empty());
  EXPECT_EQ(call("core:window|title", Json::object()).value(), "Quorix Flow");
  EXPECT_TRUE(call("core:window|start_dragging", Json::object()).ok());
  EXPECT_EQ(call("core:app|version", Json::object()).value(), "0.1.0");
}

}  // namespace
}  // namespace qf
