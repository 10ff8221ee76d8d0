// The real shell in-process: embedded page, command bridge, events and window lifecycle.
#include <filesystem>

#include "support/app_harness.h"

namespace qf {
namespace {

using testing::AppHarness;
using testing::pump_until;
using namespace std::chrono_literals;

// Each test gets a freshly started shell from SetUp; the harness is the only way the tests reach
// the shell, its services and the pages.
class BridgeTest : public ::testing::Test {
 protected:
  // A fatal failure while starting returns from SetUp, and GoogleTest then skips the test body, so
  // no test runs against a half-started shell.
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(harness_.start()); }

  // Opens a second window labelled "floater" at /floater and waits for its page. EXPECT is used
  // instead of ASSERT because ASSERT only works in functions returning void; on failure this
  // returns nullptr, which callers check with ASSERT_NE.
  Window* open_second_window() {
    WindowSpec window_spec{"floater", "/floater", "Floater", {330, 128}, std::nullopt, true};
    auto created = harness_.shell().create_window(window_spec);
    EXPECT_TRUE(created.ok());
    EXPECT_TRUE(harness_.wait_for_page("floater"));
    return created ? created.value() : nullptr;
  }

  AppHarness harness_;
};

TEST_F(BridgeTest, PageLoadsFromEmbeddedAssetsAndGreetsThroughTheBridge) {
  auto page = harness_.eval("main",
                            "return { title: document.title, href: location.href,"
                            " charset: document.characterSet,"
                            " icon: document.querySelector('link[rel=icon]').type,"
                            " root: !!document.getElementById('root'),"
                            " styled: getComputedStyle(document.body).margin };");
  ASSERT_TRUE(page.ok()) << page.error().message;
  EXPECT_EQ(page.value()["title"], "Quorix Flow");
  EXPECT_EQ(page.value()["href"], "qf://app/index.html");
  EXPECT_EQ(page.value()["charset"], "UTF-8");
  EXPECT_EQ(page.value()["icon"], "image/svg+xml");
  EXPECT_EQ(page.value()["root"], true);
  EXPECT_EQ(page.value()["styled"], "0px");

  // The embedded scripts run: the application renders its first screen into the root element.
  ASSERT_TRUE(pump_until([&] {
    auto rendered =
        harness_.eval("main",
                      "const root = document.getElementById('root');"
                      " return root.childElementCount > 0 && root.innerText.trim().length > 0;");
    return rendered && rendered.value() == true;
  }));
}

// Each case is either a success whose string value must contain `expected`, or a failure whose
// error text must contain it; substring matching keeps the cases independent of the rest of the
// message.
TEST_F(BridgeTest, CommandsAnswerWithValuesOrOneErrorText) {
  struct Case {
    const char* command;
    Json args;
    bool ok;
    std::string expected;  // A value for successes, a text the error must contain otherwise.
  };
  // 2147483648 is one more than the largest 32-bit signed integer, and the shell rejects it as
  // `reportId`; the window command is refused on `main` by the shell's permissions, not because
  // the size is invalid.
  const Case cases[] = {
      {"greet", {{"name", "Ada"}}, true, "Ada"},
      {"greet", {{"name", "Ada"}, {"window", "floater"}}, true, "Ada"},
      {"greet", Json::object(), false, "invalid args `name` for command `greet`"},
      {"greet", {{"name", 7}}, false, "expected a string"},
      {"no_such_command", Json::object(), false, "command no_such_command not found"},
      {"open_main_window_with_report",
       {{"reportId", 2147483648LL}, {"openValidation", false}},
       false,
       "invalid args `reportId`"},
      {"core:window|set_size",
       {{"width", 10}, {"height", 10}},
       false,
       "not allowed on window `main`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    auto call = harness_.call("main", c.command, c.args);
    // Stopping at a wrong ok flag keeps a failed call's missing value from reaching
    // get<std::string>() below, which would throw on a non-string.
    ASSERT_EQ(call.ok, c.ok) << call.error;
    if (c.ok) {
      EXPECT_NE(call.value.get<std::string>().find(c.expected), std::string::npos);
    } else {
      EXPECT_NE(call.error.find(c.expected), std::string::npos) << call.error;
    }
  }

  auto size = harness_.call("main", "core:window|inner_size", Json::object());
  ASSERT_TRUE(size.ok) << size.error;
  // 1200 × 800 is the main window's inner size straight after start.
  EXPECT_EQ(size.value["width"], 1200);
  EXPECT_EQ(size.value["height"], 800);
}

TEST_F(BridgeTest, LogToTerminalWritesLinesToStandardOutput) {
  // Descriptor 1 is redirected only around the two calls; it is restored before any assertion so
  // that a failing ASSERT cannot return with standard output still captured.
  testing::CapturedFd stdout_capture(1);
  auto first = harness_.call("main", "log_to_terminal", {{"message", "[DICT:test] +12ms hello"}});
  auto empty = harness_.call("main", "log_to_terminal", {{"message", ""}});
  std::string written = stdout_capture.text();
  stdout_capture.restore();
  ASSERT_TRUE(first.ok) << first.error;
  ASSERT_TRUE(empty.ok) << empty.error;
  EXPECT_TRUE(first.value.is_null());
  // Each message is written with one newline added, so the empty message shows up as the second
  // bare "\n".
  EXPECT_EQ(written, "[DICT:test] +12ms hello\n\n");
}

TEST_F(BridgeTest, ShellEventsReachThePageInOrderWithNullPayloads) {
  ASSERT_TRUE(harness_.record_events("main"));
  ASSERT_TRUE(harness_.services().events->emit_all("floater-set-expanded", nullptr).ok());
  ASSERT_TRUE(harness_.services().events->emit_all("floater-set-collapsed", nullptr).ok());
  // Only the later event is waited for; the size and order checks below then show that the first
  // arrived before it, with its null payload passed as JSON null.
  ASSERT_TRUE(harness_.wait_for_events("main", "floater-set-collapsed", 1));
  Json events = harness_.recorded_events("main");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["event"], "floater-set-expanded");
  EXPECT_TRUE(events[0]["payload"].is_null());
  EXPECT_EQ(events[1]["event"], "floater-set-collapsed");
}

TEST_F(BridgeTest, PageEmittedEventReachesEveryWindow) {
  ASSERT_NE(open_second_window(), nullptr);
  ASSERT_TRUE(harness_.record_events("main"));
  ASSERT_TRUE(harness_.record_events("floater"));

  // The event is sent from the panel's page and must reach both pages, including the sender's own.
  auto sent = harness_.call("floater", "core:event|emit",
                            {{"event", "report-generated"}, {"payload", {{"reportId", 5}}}});
  ASSERT_TRUE(sent.ok) << sent.error;
  ASSERT_TRUE(harness_.wait_for_events("main", "report-generated", 1));
  ASSERT_TRUE(harness_.wait_for_events("floater", "report-generated", 1));
  EXPECT_EQ(harness_.recorded_events("main")[0]["payload"]["reportId"], 5);

  // A name with a space and "!" is refused by the emit command itself.
  auto bad = harness_.call("main", "core:event|emit", {{"event", "bad name!"}});
  EXPECT_FALSE(bad.ok);
}

TEST_F(BridgeTest, RoutesLoadThePageAndMissingFilesAnswer404) {
  auto statuses = harness_.eval("main",
                                "const route = await fetch('/floater');"
                                "const missing = await fetch('/assets/missing-file.js');"
                                "return { route: route.status,"
                                " routeType: route.headers.get('Content-Type'),"
                                " routeHasRoot: (await route.text()).includes('id=\"root\"'),"
                                " missing: missing.status };");
  ASSERT_TRUE(statuses.ok()) << statuses.error().message;
  EXPECT_EQ(statuses.value()["route"], 200);
  EXPECT_EQ(statuses.value()["routeType"], "text/html; charset=utf-8");
  EXPECT_EQ(statuses.value()["routeHasRoot"], true);
  EXPECT_EQ(statuses.value()["missing"], 404);
}

TEST_F(BridgeTest, ContentSecurityPolicyHeaderIsEnforced) {
  // Images may come only from the page itself, data: and blob:; a remote image is refused.
  auto violation = harness_.eval("main",
                                 "return await new Promise((resolve) => {"
                                 "  document.addEventListener('securitypolicyviolation',"
                                 "    (e) => resolve(e.effectiveDirective), { once: true });"
                                 "  const img = new Image();"
                                 "  img.src = 'http://127.0.0.1:9/blocked.png';"
                                 "  setTimeout(() => resolve('no violation'), 3000);"
                                 "});");
  ASSERT_TRUE(violation.ok()) << violation.error().message;
  EXPECT_EQ(violation.value(), "img-src");
}

TEST_F(BridgeTest, OpenMainWindowWithReportRestoresTheWindowAndSendsThePayload) {
  auto* main_window = harness_.shell().web_window("main");
  // The window is minimised first so that restoring it can be observed; value_or(false) here and
  // value_or(true) below mean an unknown state never counts as the awaited one.
  gtk_window_iconify(main_window->gtk_window());
  ASSERT_TRUE(pump_until([&] { return main_window->is_minimized().value_or(false); }, 5s));
  ASSERT_TRUE(harness_.record_events("main"));

  auto call = harness_.call("main", "open_main_window_with_report",
                            {{"reportId", 42}, {"openValidation", true}});
  ASSERT_TRUE(call.ok) << call.error;
  EXPECT_TRUE(call.value.is_null());
  ASSERT_TRUE(harness_.wait_for_events("main", "open-report-with-validation", 1));
  auto payload = harness_.eval("main",
                               "return JSON.stringify(window.__qfRecorded.find("
                               "(m) => m.event === 'open-report-with-validation').payload);");
  // The page receives the arguments in snake_case, although the command was given camelCase names.
  EXPECT_EQ(payload.value(), R"({"report_id":42,"open_validation":true})");
  EXPECT_TRUE(pump_until([&] { return !main_window->is_minimized().value_or(true); }, 5s));
}

TEST_F(BridgeTest, ClosingThePanelAloneKeepsTheApplicationRunning) {
  Window* floater = open_second_window();
  ASSERT_NE(floater, nullptr);
  ASSERT_TRUE(floater->close().ok());
  ASSERT_TRUE(pump_until([&] { return harness_.shell().find_window("floater") == nullptr; }, 5s));
  // The extra 200 ms give a delayed exit time to happen before checking that none did.
  testing::pump_for(200ms);
  EXPECT_FALSE(harness_.shell().exit_code().has_value());
  EXPECT_NE(harness_.shell().find_window("main"), nullptr);
}

TEST_F(BridgeTest, ClosingTheMainWindowClosesThePanelAndExitsWithZero) {
  ASSERT_NE(open_second_window(), nullptr);
  ASSERT_TRUE(harness_.shell().find_window("main")->close().ok());
  // Closing the main window ends the program with 0 even though the panel was still open, and the
  // panel is closed with it.
  ASSERT_TRUE(pump_until([&] { return harness_.shell().exit_code().has_value(); }, 5s));
  EXPECT_EQ(*harness_.shell().exit_code(), 0);
  EXPECT_TRUE(pump_until([&] { return harness_.shell().windows().empty(); }, 5s));
}

TEST_F(BridgeTest, RestartStartsTheCommandLineAgainAndEndsThisInstance) {
  // The process id keeps concurrent runs apart, and removing the file first stops a leftover
  // marker from passing the test.
  std::string marker = "/tmp/qf-restart-" + std::to_string(getpid());
  std::filesystem::remove(marker);
  // The restart command is replaced by a shell that writes the marker, so a real restart becomes
  // visible as the file appearing.
  harness_.shell().set_restart_argv({"/bin/sh", "-c", "echo started > " + marker});
  // restart_app never answers, so the page does not wait for it.
  auto posted = harness_.eval("main",
                              "window.webkit.messageHandlers.qf.postMessage("
                              "JSON.stringify({ cmd: 'restart_app', args: {} }));"
                              "return true;");
  ASSERT_TRUE(posted.ok());
  // This instance exits with 0 first; the marker may appear only later, since the new command runs
  // after the exit.
  ASSERT_TRUE(pump_until([&] { return harness_.shell().exit_code().has_value(); }, 5s));
  EXPECT_EQ(*harness_.shell().exit_code(), 0);
  EXPECT_TRUE(pump_until([&] { return std::filesystem::exists(marker); }, 5s));
  std::filesystem::remove(marker);
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
