#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "app/commands.h"
#include "app/config.h"
#include "app/deployment_overrides.h"
#include "support/fake_environment.h"
#include "support/fake_platform.h"

namespace qf {
namespace {

TEST(DeploymentOverridesTest, ServiceUrls) {
  struct Case {
    const char* value;
    bool http;
    bool websocket;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8003/agentic", true, false},
      {"https://api.example.com", true, false},
      {"http://localhost:18010/", true, false},
      {"http://[::1]:8003/agentic?x=1", true, false},
      {"ws://127.0.0.1:8020/v2/speechapi", false, true},
      {"wss://speech.example.com/v2/speechapi", false, true},
      {"127.0.0.1:8003", false, false},
      {"ftp://127.0.0.1/", false, false},
      {"HTTP://127.0.0.1/", false, false},
      {"http://", false, false},
      {"http://:8003/", false, false},
      {"http://127.0.0.1:0/", false, false},
      {"http://127.0.0.1:65536/", false, false},
      {"http://127.0.0.1:80a/", false, false},
      {"http://user:secret@127.0.0.1:8003/", false, false},
      {"http://127.0.0.1:8003/a b", false, false},
      {"http://127.0.0.1:8003/\n", false, false},
      {"http://bad_host/", false, false},
      {"http://[::1/", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(is_service_url(c.value, {"http", "https"}), c.http);
    EXPECT_EQ(is_service_url(c.value, {"ws", "wss"}), c.websocket);
  }
}

TEST(DeploymentOverridesTest, HostAndPort) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1:9099", true},   {"localhost:19099", true},
      {"[::1]:9099", true},       {"127.0.0.1", false},
      {"127.0.0.1:", false},      {":9099", false},
      {"127.0.0.1:99999", false}, {"http://127.0.0.1:9099", false},
      {"host:90/x", false},       {"a b:9099", false},
  };
  for (const auto& [value, valid] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(is_host_port(value), valid);
  }
}

TEST(DeploymentOverridesTest, AnswersOnlyTheWellFormedVariablesThatAreSet) {
  std::ostringstream err;
  Json answer = read_deployment_overrides(
      fake_environment({{"QF_BACKEND_URL", "http://127.0.0.1:24003/agentic"},
                        {"QF_COLLECTOR_URL", ""},
                        {"QF_AUTH_EMULATOR_HOST", "127.0.0.1:24090"},
                        {"QF_SPEECH_URL", "http://127.0.0.1:8020/v2/speechapi"},
                        {"QF_UNRELATED", "x"}}),
      err);
  EXPECT_EQ(answer, (Json{{"backendUrl", "http://127.0.0.1:24003/agentic"},
                          {"authEmulatorHost", "127.0.0.1:24090"}}));
  // The refused value is named by its variable, not repeated.
  EXPECT_EQ(err.str(), "Warning: Ignoring QF_SPEECH_URL: it must be a ws:// or wss:// URL\n");

  std::ostringstream quiet;
  EXPECT_EQ(read_deployment_overrides(fake_environment({}), quiet), Json::object());
  EXPECT_EQ(quiet.str(), "");
}

TEST(DeploymentOverridesTest, EachVariableIsCheckedForItsOwnForm) {
  struct Case {
    const char* variable;
    const char* value;
    const char* key;  // nullptr: refused with a warning
  };
  const Case cases[] = {
      {"QF_BACKEND_URL", "https://api.example.com/agentic", "backendUrl"},
      {"QF_BACKEND_URL", "ws://127.0.0.1:8003", nullptr},
      {"QF_COLLECTOR_URL", "http://127.0.0.1:8010", "collectorUrl"},
      {"QF_COLLECTOR_URL", "127.0.0.1:8010", nullptr},
      {"QF_AUTH_EMULATOR_HOST", "localhost:9099", "authEmulatorHost"},
      {"QF_AUTH_EMULATOR_HOST", "http://localhost:9099", nullptr},
      {"QF_SPEECH_URL", "wss://speech.example.com/v2/speechapi", "speechUrl"},
      {"QF_SPEECH_URL", "speech.example.com:443", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
    std::ostringstream err;
    Json answer = read_deployment_overrides(fake_environment({{c.variable, c.value}}), err);
    if (c.key) {
      EXPECT_EQ(answer, (Json{{c.key, c.value}}));
      EXPECT_EQ(err.str(), "");
    } else {
      EXPECT_EQ(answer, Json::object());
      EXPECT_NE(err.str().find(std::string("Warning: Ignoring ") + c.variable), std::string::npos);
    }
  }
}

TEST(DeploymentOverridesTest, CommandAnswersBothWindowsWithoutArguments) {
  ShellConfig config = build_shell_config("api.example.test").value();
  CommandTable table;
  register_deployment_commands(table,
                               fake_environment({{"QF_COLLECTOR_URL", "http://127.0.0.1:24010"},
                                                 {"QF_AUTH_EMULATOR_HOST", "not a host"}}));
  testing::FakeShell shell;
  for (const char* window : {"main", "floater"}) {
    SCOPED_TRACE(window);
    shell.err.str("");
    std::optional<Result<Json>> answer;
    // Extra keys are ignored, as for every command.
    table.dispatch("get_deployment_overrides", Json{{"window", window}}, window, config.capability,
                   shell.services, [&](Result<Json> r) { answer.emplace(std::move(r)); });
    ASSERT_TRUE(answer.has_value());
    ASSERT_TRUE(answer->ok()) << answer->error().message;
    EXPECT_EQ(answer->value(), (Json{{"collectorUrl", "http://127.0.0.1:24010"}}));
    EXPECT_EQ(shell.err.str(), "Warning: Ignoring QF_AUTH_EMULATOR_HOST: it must be host:port\n");
  }
  EXPECT_EQ(table.mode("get_deployment_overrides"), CommandTable::Mode::kSync);
  EXPECT_EQ(table.required_permission("get_deployment_overrides"), nullptr);
  EXPECT_TRUE(build_command_table(config).contains("get_deployment_overrides"));
}

}  // namespace
}  // namespace qf
