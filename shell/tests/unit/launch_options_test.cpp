/*
 * Checks the functions that read the program's arguments and environment before start-up.
 * parse_launch_options picks out the automation switch and the mock capture-device variable.
 * gpu_buffers_setting decides whether WEBKIT_DISABLE_DMABUF_RENDERER must be given a value.
 * read_command_line sorts arguments into run, help, version or usage error, and
 * answer_command_line prints the reply and returns an exit status. automation_identity splits the
 * configured version into numbers.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/config.h"
#include "app/launch_options.h"
#include "support/fake_environment.h"

namespace qf {
namespace {

// Only an exact --automation argument counts, wherever it appears, and mock devices need the
// variable to be exactly "1"; "true" and an empty value both leave them off.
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

// The result is a value to set, or nullopt to leave the variable alone. "1" comes back only when
// there is no render node and the variable is absent, since a present but empty value counts as
// the user's choice.
TEST(GpuBuffersSettingTest, OnlyAMachineWithoutRenderNodeAndWithoutAChoiceGetsTheX11Path) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool has_render_node;
    std::optional<std::string> wanted;
  };
  const Case cases[] = {
      {"no render node, nothing set", {}, false, "1"},
      {"a render node keeps the GPU buffers", {}, true, std::nullopt},
      {"the user's choice is kept", {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}}, false, std::nullopt},
      {"an empty value is a choice too",
       {{"WEBKIT_DISABLE_DMABUF_RENDERER", ""}},
       false,
       std::nullopt},
      {"other variables do not count", {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"}}, false, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gpu_buffers_setting(fake_environment(c.env), c.has_render_node), c.wanted);
  }
}

// An unknown switch wins over --help, --help wins over --version, and only the first unknown
// switch is reported. GTK switches that take a value consume the next argument even when it starts
// with a dash, as -odd-name shows. A value attached with = makes one of the program's own
// switches, or a GTK switch without a value, unknown, and after -- nothing is read as a switch.
TEST(CommandLineTest, SortsTheArguments) {
  using Action = CommandLineAction;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    Action action;
    std::string unknown;
  };
  const Case cases[] = {
      {"no arguments start the program", {}, Action::kRun, ""},
      {"--automation starts the program", {"--automation"}, Action::kRun, ""},
      {"WebKitWebDriver may pass --automation twice",
       {"--automation", "--automation"},
       Action::kRun,
       ""},
      {"plain words are ignored", {"report.txt", "-"}, Action::kRun, ""},
      {"GTK's switches with a value after =",
       {"--display=:1", "--class=Qf", "--name=qf", "--gtk-module=a", "--gdk-debug=events"},
       Action::kRun,
       ""},
      {"GTK's switches with their value as the next argument",
       {"--display", ":1", "--name", "-odd-name", "--automation"},
       Action::kRun,
       ""},
      {"GTK's switches without a value", {"--sync", "--g-fatal-warnings"}, Action::kRun, ""},
      {"--help", {"--help"}, Action::kPrintHelp, ""},
      {"--version", {"--version"}, Action::kPrintVersion, ""},
      {"--help outweighs --version", {"--version", "--help"}, Action::kPrintHelp, ""},
      {"--help beside GTK's switches", {"--display=:1", "--help"}, Action::kPrintHelp, ""},
      {"an unknown switch", {"--bogus"}, Action::kUsageError, "--bogus"},
      {"an unknown short switch", {"-v"}, Action::kUsageError, "-v"},
      {"the first unknown switch is named", {"--x", "--y"}, Action::kUsageError, "--x"},
      {"an unknown switch outweighs --help", {"--help", "--bogus"}, Action::kUsageError, "--bogus"},
      {"our switches take no value", {"--version=2"}, Action::kUsageError, "--version=2"},
      {"look-alikes of --automation", {"--automation=1"}, Action::kUsageError, "--automation=1"},
      {"a GTK switch without a value given one", {"--sync=1"}, Action::kUsageError, "--sync=1"},
      {"a prefix of a GTK switch", {"--disp=:1"}, Action::kUsageError, "--disp=:1"},
      {"everything after -- is not a switch", {"--", "--bogus", "--help"}, Action::kRun, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommandLine command_line = read_command_line(c.args);
    EXPECT_EQ(command_line.action, c.action);
    EXPECT_EQ(command_line.unknown, c.unknown);
  }
}

// A nullopt status means start-up goes on and nothing is printed. --help and --version write to
// standard output and return 0, while an unknown switch returns 2 and writes its name, a blank
// line and the help to standard error.
TEST(CommandLineTest, AnswersWithoutStartingTheProgram) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  const std::string help = help_text();
  const Case cases[] = {
      {"a start is not answered", {"--automation"}, std::nullopt, "", ""},
      {"--version", {"--version"}, 0, std::string("Quorix Flow ") + compiled_version() + "\n", ""},
      {"--help on standard output", {"--help"}, 0, help, ""},
      {"an unknown switch: the help on standard error",
       {"--bogus"},
       2,
       "",
       "quorix-flow: unknown option --bogus\n\n" + help},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(answer_command_line(c.args, out, err), c.status);
    EXPECT_EQ(out.str(), c.out);
    EXPECT_EQ(err.str(), c.err);
  }
  // The help text must mention every switch the program handles itself.
  for (const char* flag : {"--help", "--version", "--automation"}) {
    EXPECT_NE(help.find(flag), std::string::npos) << flag;
  }
}

// The default configuration's version yields 0, 1, 0. Missing parts become 0 and text after the
// third number is ignored, but a first part that is not a number gives all zeros, even when a
// later part such as the 1 in x.1 is numeric.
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
