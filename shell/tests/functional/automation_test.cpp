// What `--automation` and QF_MOCK_CAPTURE_DEVICES change in the real web context and views, and
// that a plain start changes none of it.
#include "support/app_harness.h"

namespace qf {
namespace {

using testing::AppHarness;
using testing::PageCall;

struct AutomationCase {
  const char* name;
  LaunchOptions options;
};

void PrintTo(const AutomationCase& c, std::ostream* os) {
  *os << c.name;
}

class AutomationTest : public ::testing::TestWithParam<AutomationCase> {};

TEST_P(AutomationTest, ContextViewsAndSettingsFollowTheLaunchOptions) {
  const LaunchOptions& options = GetParam().options;
  AppHarness harness(options);
  ASSERT_NO_FATAL_FAILURE(harness.start());
  // The panel's view is created later and related to the main view; it must follow the same
  // options, or a driver could not reach it.
  PageCall opened = harness.call("main", "open_floater_window", {{"expand", false}});
  ASSERT_TRUE(opened.ok) << opened.error;
  ASSERT_TRUE(harness.wait_for_page("floater"));

  EXPECT_EQ(
      static_cast<bool>(webkit_web_context_is_automation_allowed(harness.shell().web_context())),
      options.automation);
  for (const char* label : {"main", "floater"}) {
    SCOPED_TRACE(label);
    WebKitWebView* view = harness.shell().web_window(label)->web_view();
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    EXPECT_EQ(static_cast<bool>(webkit_web_view_is_controlled_by_automation(view)),
              options.automation);
    EXPECT_EQ(
        static_cast<bool>(webkit_settings_get_enable_write_console_messages_to_stdout(settings)),
        options.automation);
    EXPECT_EQ(static_cast<bool>(webkit_settings_get_enable_mock_capture_devices(settings)),
              options.mock_capture_devices);
    // Dictation needs media streams in every mode.
    EXPECT_TRUE(webkit_settings_get_enable_media_stream(settings));
  }
}

INSTANTIATE_TEST_SUITE_P(
    LaunchModes, AutomationTest,
    ::testing::Values(AutomationCase{"PlainStart", {}},
                      AutomationCase{"Automation", {.automation = true}},
                      AutomationCase{"MockCaptureDevices", {.mock_capture_devices = true}},
                      AutomationCase{"Both", {.automation = true, .mock_capture_devices = true}}),
    [](const ::testing::TestParamInfo<AutomationCase>& info) { return info.param.name; });

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
