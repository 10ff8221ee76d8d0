/*
 * Unit tests for the application's command table, built from the shell config and run against a
 * FakeShell that records each window, event and restart call as one line in its log. The fixture's
 * call() dispatches one command by name and captures its reply, so a test can check the answer and
 * then the logged steps in order. The cases cover the greeting and terminal logging, how opening
 * the main window picks a window, orders its steps and stops on the first failure, restart, page
 * events, and which core window operations the capability refuses.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/commands.h"
#include "app/config.h"
#include "platform/window_system.h"
#include "support/fake_platform.h"

namespace qf {
namespace {

class AppCommandsTest : public ::testing::Test {
 protected:
  // table_ is default-constructed and then assigned in the body; config_ is built first because it
  // is declared first, and its capability is passed to every dispatch.
  AppCommandsTest() : config_(build_shell_config("api.example.test").value()) {
    table_ = build_command_table(config_);
  }

  // The window defaults to "main". The reply lambda writes into a local, so only a command that
  // answers before dispatch returns is seen; a later answer would write to a local that no longer
  // exists.
  Result<Json> call(const std::string& name, const Json& args, const std::string& window = "main") {
    std::optional<Result<Json>> answer;
    table_.dispatch(name, args, window, config_.capability, shell_.services,
                    [&](Result<Json> r) { answer.emplace(std::move(r)); });
    // A command that never replies, such as restart_app, turns into this error, which the restart
    // test checks for.
    if (!answer) return Error{"no answer"};
    return std::move(*answer);
  }

  ShellConfig config_;
  testing::FakeShell shell_;
  CommandTable table_;
};

TEST_F(AppCommandsTest, GreetAnswersOneLineContainingTheName) {
  auto answer = call("greet", {{"name", "Dr. Jones"}});
  ASSERT_TRUE(answer.ok());
  std::string text = answer.value().get<std::string>();
  EXPECT_NE(text.find("Dr. Jones"), std::string::npos);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

// An empty message still writes a line: two calls give "first\n\n", the second line empty, and
// nothing reaches stderr.
TEST_F(AppCommandsTest, LogToTerminalWritesEachMessageAsOneLine) {
  ASSERT_TRUE(call("log_to_terminal", {{"message", "first"}}).ok());
  ASSERT_TRUE(call("log_to_terminal", {{"message", ""}}).ok());
  EXPECT_EQ(shell_.out.str(), "first\n\n");
  EXPECT_EQ(shell_.err.str(), "");
}

// Called from "floater", the command still acts on "main": focus, then unminimize, then an emit
// whose payload has camelCase args renamed to report_id and open_validation. The answer is null.
TEST_F(AppCommandsTest, OpenMainWindowFocusesRestoresThenEmitsThePayload) {
  shell_.windows.add("floater");
  shell_.windows.add("main");
  auto answer =
      call("open_main_window_with_report", {{"reportId", -7}, {"openValidation", true}}, "floater");
  ASSERT_TRUE(answer.ok()) << answer.error().message;
  EXPECT_TRUE(answer.value().is_null());
  EXPECT_EQ(shell_.log,
            (std::vector<std::string>{
                "main.set_focus", "main.unminimize",
                R"(emit open-report-with-validation {"report_id":-7,"open_validation":true})"}));
}

// With no windows at all the command fails; with only "floater" registered it falls back to that
// window, so the first logged step is floater.set_focus.
TEST_F(AppCommandsTest, OpenMainWindowFallsBackToAnyWindowOrFails) {
  EXPECT_EQ(call("open_main_window_with_report", {{"reportId", 1}, {"openValidation", false}})
                .error()
                .message,
            "Main window not found");

  shell_.windows.add("floater");
  ASSERT_TRUE(
      call("open_main_window_with_report", {{"reportId", 1}, {"openValidation", false}}).ok());
  EXPECT_EQ(shell_.log.front(), "floater.set_focus");
}

// Each case makes one step fail, and steps is how many log entries come before the stop, the
// failing one included: unminimize refusing logs set_focus and unminimize, giving 2.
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
    shell_.log.clear();
    // "main" is added only on the first pass and reused after, so its failures must be cleared
    // each time or the previous case's refusal would carry over.
    auto& main =
        shell_.windows.fake("main") ? *shell_.windows.fake("main") : shell_.windows.add("main");
    main.failures.clear();
    if (!c.fail_on.empty()) main.failures[c.fail_on] = c.fail_on + " refused";
    // Set on every pass, so the emit failure of the third case is off in the first two.
    shell_.events.fail = c.fail_emit;
    auto answer =
        call("open_main_window_with_report", {{"reportId", 3}, {"openValidation", false}});
    EXPECT_EQ(answer.error().message, c.error);
    EXPECT_EQ(shell_.log.size(), c.steps);
  }
}

TEST_F(AppCommandsTest, OpenReportPayloadKeepsItsKeyOrder) {
  // 2147483647 is the largest int32. Sorted keys would put open_validation first, so the expected
  // dump checks that the keys keep their declared order.
  const OpenReportPayload payload{2147483647, false};
  EXPECT_EQ(payload.to_json().dump(), R"({"report_id":2147483647,"open_validation":false})");
}

// The restart is logged, but no reply is sent, so call() returns its own "no answer".
TEST_F(AppCommandsTest, RestartAsksTheWindowShellAndNeverAnswers) {
  auto answer = call("restart_app", Json::object());
  EXPECT_EQ(answer.error().message, "no answer");
  EXPECT_EQ(shell_.log, std::vector<std::string>{"restart"});
}

// An emit without a payload logs null, and emit_to logs its target. An empty event name and one
// containing a space are both refused.
TEST_F(AppCommandsTest, PageEmitsGoToAllWindowsOrOne) {
  ASSERT_TRUE(call("core:event|emit", {{"event", "templates-updated"}}).ok());
  ASSERT_TRUE(call("core:event|emit_to",
                   {{"event", "report-generated"}, {"target", "main"}, {"payload", {1, 2}}})
                  .ok());
  const std::vector<std::string> expected = {"emit templates-updated null",
                                             "emit_to main report-generated [1,2]"};
  EXPECT_EQ(shell_.log, expected);
  EXPECT_FALSE(call("core:event|emit", {{"event", ""}}).ok());
  EXPECT_FALSE(call("core:event|emit", {{"event", "a b"}}).ok());
}

// set_size is refused by the capability before anything reaches the fake window, so the log stays
// empty; reading the title, starting a drag and reading the app version are allowed.
TEST_F(AppCommandsTest, WindowChangesFromThePageAreOutsideTheCapability) {
  shell_.windows.add("main");
  auto refused = call("core:window|set_size", {{"width", 1}, {"height", 1}});
  EXPECT_NE(refused.error().message.find("not allowed on window `main`"), std::string::npos);
  EXPECT_TRUE(shell_.log.empty());
  EXPECT_EQ(call("core:window|title", Json::object()).value(), "Fake");
  EXPECT_TRUE(call("core:window|start_dragging", Json::object()).ok());
  EXPECT_EQ(call("core:app|version", Json::object()).value(), "0.1.0");
}

}  // namespace
}  // namespace qf
