#include <gtest/gtest.h>

#include <map>

#include "app/config.h"
#include "app/launch_options.h"
#include "support/fake_environment.h"

namespace qf {
namespace {

TEST(LaunchOptionsTest, SwitchesAndEnvironment) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    bool automation;
    bool mock_capture_devices;
  };
  const Case cases[] = {
      {"a plain start enables nothing", {}, {}, false, false},
      {"--automation among other arguments", {"--sync", "--automation", "extra"}, {}, true, false},
      {"look-alike switches do not count",
       {"--automation=1", "-automation", "automation"},
       {},
       false,
       false},
      {"QF_MOCK_CAPTURE_DEVICES=1", {}, {{"QF_MOCK_CAPTURE_DEVICES", "1"}}, false, true},
      {"any other value leaves the real devices",
       {},
       {{"QF_MOCK_CAPTURE_DEVICES", "true"}},
       false,
       false},
      {"an empty value leaves the real devices",
       {},
       {{"QF_MOCK_CAPTURE_DEVICES", ""}},
       false,
       false},
      {"both", {"--automation"}, {{"QF_MOCK_CAPTURE_DEVICES", "1"}}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchOptions options = parse_launch_options(c.args, fake_environment(c.env));
    EXPECT_EQ(options.automation, c.automation);
    EXPECT_EQ(options.mock_capture_devices, c.mock_capture_devices);
  }
}

TEST(LaunchOptionsTest, AutomationIdentityReadsTheConfiguredNameAndVersion) {
  ShellConfig config = build_shell_config("api.example.test").value();
  AutomationIdentity identity = automation_identity(config);
  EXPECT_EQ(identity.name, "Quorix Flow");
  EXPECT_EQ(identity.major, 0u);
  EXPECT_EQ(identity.minor, 1u);
  EXPECT_EQ(identity.micro, 0u);

  struct Case {
    const char* version;
    unsigned major, minor, micro;
  };
  const Case cases[] = {
      {"2.14.3", 2, 14, 3},    {"3", 3, 0, 0}, {"1.2", 1, 2, 0},
      {"1.2.3-beta", 1, 2, 3}, {"", 0, 0, 0},  {"x.1", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    config.version = c.version;
    identity = automation_identity(config);
    EXPECT_EQ(identity.major, c.major);
    EXPECT_EQ(identity.minor, c.minor);
    EXPECT_EQ(identity.micro, c.micro);
  }
}

}  // namespace
}  // namespace qf
