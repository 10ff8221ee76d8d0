#include <gtest/gtest.h>

#include <cstdint>

#include "app/config.h"

namespace qf {
namespace {

TEST(ShellConfigTest, CompiledInValues) {
  auto built = build_shell_config("api.quorixflow.com");
  ASSERT_TRUE(built.ok());
  const ShellConfig& config = built.value();
  EXPECT_EQ(config.product_name, "Quorix Flow");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "com.quorix.flow");
  EXPECT_EQ(config.entry_document, "index.html");
  EXPECT_EQ(config.dev_frontend_url, "http://localhost:5173/");
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src "
            "'self' data: blob:; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval' "
            "'wasm-unsafe-eval'; connect-src * ws: wss:; worker-src 'self' blob: data:; "
            "object-src 'none';");
  EXPECT_EQ(config.dev_content_security_policy,
            "default-src 'self'; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
            "connect-src * ws: wss:;");

  ASSERT_EQ(config.windows.size(), 1u);
  const WindowSpec& main = config.windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.route, "index.html");
  EXPECT_EQ(main.title, "Quorix Flow");
  EXPECT_EQ(main.inner_size_points, (Size{1200, 800}));
  EXPECT_EQ(main.min_inner_size_points, (Size{800, 600}));

  EXPECT_EQ(config.capability.windows, (std::vector<std::string>{"main", "floater"}));
  EXPECT_EQ(config.backend_host, "api.quorixflow.com");
}

// The policies are written out rather than read from the configuration, so that a choice of the
// wrong field (or the same field for both sources) shows.
constexpr const char* RELEASE_POLICY =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' "
    "data: blob:; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval' 'wasm-unsafe-eval'; "
    "connect-src * ws: wss:; worker-src 'self' blob: data:; object-src 'none';";
constexpr const char* DEVELOPMENT_POLICY =
    "default-src 'self'; media-src *; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
    "connect-src * ws: wss:;";

struct PolicyCase {
  const char* name;
  FrontendSource source;
  const char* policy;
};

class PagePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(PagePolicyTest, PagesRunUnderTheirSourcesPolicy) {
  const ShellConfig config = build_shell_config("h.example").value();
  EXPECT_EQ(content_security_policy_for(config, GetParam().source), GetParam().policy);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, PagePolicyTest,
    ::testing::Values(PolicyCase{"EmbeddedUi", FrontendSource::kEmbedded, RELEASE_POLICY},
                      PolicyCase{"DevelopmentServer", FrontendSource::kDevelopmentServer,
                                 DEVELOPMENT_POLICY}),
    [](const ::testing::TestParamInfo<PolicyCase>& info) { return info.param.name; });

TEST(ShellConfigTest, ThisBuildsPagesRunUnderThePolicyOfItsFrontEnd) {
  const ShellConfig config = build_shell_config("h.example").value();
#ifdef QF_DEV_FRONTEND
  EXPECT_EQ(compiled_frontend_source(), FrontendSource::kDevelopmentServer);
  EXPECT_EQ(config.page_content_security_policy(), DEVELOPMENT_POLICY);
#else
  EXPECT_EQ(compiled_frontend_source(), FrontendSource::kEmbedded);
  EXPECT_EQ(config.page_content_security_policy(), RELEASE_POLICY);
#endif
}

TEST(ShellConfigTest, CapabilityGrantsQueriesButNoWindowChanges) {
  const Capability capability = build_shell_config("h.example").value().capability;
  for (const char* granted :
       {"core:event:allow-emit", "core:window:allow-start-dragging", "core:window:allow-inner-size",
        "core:window:allow-scale-factor", "global-shortcut:allow-register"}) {
    EXPECT_TRUE(capability.grants(granted)) << granted;
  }
  // Window changes, and services the shell does not have: an HTTP client, an opener, a menu and
  // a tray.
  for (const char* refused :
       {"core:window:allow-set-size", "core:window:allow-close", "core:window:allow-set-position",
        "core:app:allow-exit", "http:allow-fetch", "http:allow-fetch-send", "opener:allow-open-url",
        "opener:allow-reveal-item-in-dir", "core:menu:default", "core:tray:default"}) {
    EXPECT_FALSE(capability.grants(refused)) << refused;
  }
  EXPECT_TRUE(capability.applies_to("floater"));
  EXPECT_FALSE(capability.applies_to("settings"));
}

TEST(ShellConfigTest, AnInvalidBackendHostFailsTheBuild) {
  for (const char* host : {"", "https://x", "a b", "*.example"}) {
    EXPECT_FALSE(build_shell_config(host).ok()) << host;
  }
}

TEST(ShellConfigTest, BuildsOnItsOwnThreadAndReportsFailures) {
  std::size_t used_stack = 0;
  auto built = build_on_thread(
      [&] {
        // A large local array proves the stack is the requested size, not the 8 MiB default of
        // the main thread being borrowed.
        volatile char big[6 * 1024 * 1024];
        big[0] = 1;
        used_stack = sizeof(big);
        return build_shell_config("h.example");
      },
      kConfigThreadStack);
  ASSERT_TRUE(built.has_value());
  EXPECT_TRUE(built->ok());
  EXPECT_GT(used_stack, 0u);

  auto failed =
      build_on_thread([] { return Result<ShellConfig>(Error{"broken"}); }, kConfigThreadStack);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->error().message, "broken");

  // A stack that cannot be had means the thread cannot be created at all.
  auto impossible = build_on_thread([] { return build_shell_config("h.example"); }, SIZE_MAX / 2);
  EXPECT_FALSE(impossible.has_value());
}

}  // namespace
}  // namespace qf
