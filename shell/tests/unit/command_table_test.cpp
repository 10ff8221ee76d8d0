/*
 * Tests for CommandTable. The fixture registers a synchronous command, an asynchronous one whose
 * replies wait in pending_ until the test runs them, and a core command that needs a permission.
 * The tests show that dispatch goes by exact name, whether from a raw bridge message or from a
 * name and args; that argument parsing runs before any body; that core commands need a capability
 * which lists the window and grants the permission; and that channels found in a call's arguments
 * are released only once that call has been answered.
 */
#include <gtest/gtest.h>

#include "app/config.h"
#include "bridge/command_table.h"

namespace qf {
namespace {

// Replies are kept in arrival order. reply() captures this, so the Recorded must outlive any reply
// still pending.
struct Recorded {
  std::vector<Result<Json>> replies;
  Reply reply() {
    return [this](Result<Json> r) { replies.push_back(std::move(r)); };
  }
};

Capability capability_for(std::vector<std::string> windows, std::vector<std::string> grants) {
  Capability capability;
  capability.windows = std::move(windows);
  capability.permissions = std::move(grants);
  return capability;
}

struct Named {
  std::string name;
};
// An Args error is passed on unchanged, which is why echo's failure text is Args' own message.
Result<Named> parse_name(const Args& args) {
  auto name = args.string("name");
  if (!name) return name.error();
  return Named{name.value()};
}

class CommandTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window in echo's answer comes from the context, the label of the calling window, so a
    // "window" argument in the message has no effect.
    table_.add_sync<Named>("echo", parse_name,
                           [this](Named& p, CommandContext& ctx) -> Result<Json> {
                             ++body_runs_;
                             return Json{{"name", p.name}, {"window", ctx.window_label}};
                           });
    // The reply and the parsed params are copied into pending_, which lets the test choose when
    // each answer is sent and in what order.
    table_.add_async<Named>("later", parse_name, [this](Named&& p, CommandContext&, Reply reply) {
      pending_.push_back([reply, p] { reply(Json(p.name)); });
    });
    table_.add_core<NoParams>("core:thing|read", "core:thing:allow-read", no_params,
                              [](NoParams&, CommandContext&) -> Result<Json> { return Json(1); });
  }

  CommandTable table_;
  ShellServices services_;
  // Applies to main and floater and grants the one permission the core command needs.
  Capability capability_ = capability_for({"main", "floater"}, {"core:thing:allow-read"});
  int body_runs_ = 0;
  std::vector<std::function<void()>> pending_;
};

// The message says "main" as an argument, but the call comes from "floater" and that is what the
// answer reports. "Echo" is not found, so lookup is case-sensitive.
TEST_F(CommandTableTest, DispatchesByExactNameAndKnowsTheCallingWindow) {
  Recorded out;
  table_.dispatch_message(R"({"cmd":"echo","args":{"name":"x","window":"main"}})", "floater",
                          capability_, services_, out.reply());
  ASSERT_EQ(out.replies.size(), 1u);
  ASSERT_TRUE(out.replies[0].ok());
  EXPECT_EQ(out.replies[0].value(), (Json{{"name", "x"}, {"window", "floater"}}));

  table_.dispatch_message(R"({"cmd":"Echo","args":{"name":"x"}})", "main", capability_, services_,
                          out.reply());
  EXPECT_EQ(out.replies[1].error().message, "command Echo not found");
}

// A missing name and a boolean name both fail in parse_name, so no body runs and nothing is
// queued, yet each call still gets exactly one error reply.
TEST_F(CommandTableTest, ArgumentErrorsStopTheCallBeforeTheBodyRuns) {
  Recorded out;
  table_.dispatch("echo", Json::object(), "main", capability_, services_, out.reply());
  table_.dispatch("later", {{"name", false}}, "main", capability_, services_, out.reply());
  EXPECT_EQ(body_runs_, 0);
  EXPECT_TRUE(pending_.empty());
  ASSERT_EQ(out.replies.size(), 2u);
  EXPECT_EQ(out.replies[0].error().message,
            "invalid args `name` for command `echo`: missing required key `name`");
  EXPECT_FALSE(out.replies[1].ok());
}

// Answers follow the order in which the work finishes, not the order of the calls: running the
// second pending item first gives "b" and then "a".
TEST_F(CommandTableTest, AsyncCommandsAnswerWhenTheirWorkFinishes) {
  Recorded out;
  table_.dispatch("later", {{"name", "a"}}, "main", capability_, services_, out.reply());
  table_.dispatch("later", {{"name", "b"}}, "main", capability_, services_, out.reply());
  EXPECT_TRUE(out.replies.empty());
  pending_[1]();
  pending_[0]();
  ASSERT_EQ(out.replies.size(), 2u);
  EXPECT_EQ(out.replies[0].value(), "b");
  EXPECT_EQ(out.replies[1].value(), "a");
}

// "other" is not among the capability's windows, so the refusal reads "no capability applies"; a
// capability for main alone without the grant is refused for the missing permission. Only the
// start of each message is compared.
TEST_F(CommandTableTest, CoreOperationsNeedTheWindowsCapability) {
  struct Case {
    std::string window;
    Capability capability;
    std::string error;  // Empty when allowed.
  };
  const Case cases[] = {
      {"main", capability_, ""},
      {"floater", capability_, ""},
      {"other", capability_,
       "core:thing|read not allowed on window `other`: no capability applies"},
      {"main", capability_for({"main"}, {}),
       "core:thing|read not allowed on window `main`: permission core:thing:allow-read is not "
       "granted"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    Recorded out;
    table_.dispatch("core:thing|read", Json::object(), c.window, c.capability, services_,
                    out.reply());
    ASSERT_EQ(out.replies.size(), 1u);
    if (c.error.empty()) {
      EXPECT_EQ(out.replies[0].value(), 1);
    } else {
      EXPECT_EQ(out.replies[0].error().message.rfind(c.error, 0), 0u)
          << out.replies[0].error().message;
    }
  }
}

// Keeps what a shell would keep per channel: which ones still have numbering.
class ChannelBook final : public EventSink {
 public:
  Outcome emit_all(const std::string&, const Json&) override { return {}; }
  Outcome emit_to(const std::string&, const std::string&, const Json&) override { return {}; }
  // send marks a channel as open, and release removes every equal entry, so book.open shows which
  // channels are still open.
  void send(const ChannelRef& channel, const Json&) override { open.push_back(channel); }
  void release(const ChannelRef& channel) override { std::erase(open, channel); }
  std::vector<ChannelRef> open;
};

// The table finds channels 7 and 8 in onEvent and onOther and releases them with the reply. "n" is
// not a channel because its id is a string, and 9 was opened outside the call. Before the answer
// all three are open in send order; after pending_[0] sends the reply, only 9 is left.
TEST_F(CommandTableTest, ChannelsAreReleasedWhenTheCallCarryingThemIsAnswered) {
  ChannelBook book;
  services_.events = &book;
  const ChannelRef a{"floater", "load-1", 7};
  const ChannelRef b{"floater", "load-1", 8};
  const ChannelRef other{"floater", "load-1", 9};
  table_.add_async<NoParams>("stream", no_params, [&](NoParams&&, CommandContext&, Reply reply) {
    book.send(a, Json(1));
    book.send(b, Json(1));
    pending_.push_back([reply] { reply(Json(nullptr)); });
  });
  book.send(other, Json(1));

  Recorded out;
  table_.dispatch_message(
      R"({"cmd":"stream","args":{"onEvent":{"__channel":7,"page":"load-1"},)"
      R"("onOther":{"__channel":8,"page":"load-1"},"url":"x","n":{"__channel":"9"}}})",
      "floater", capability_, services_, out.reply());
  EXPECT_EQ(book.open, (std::vector<ChannelRef>{other, a, b})) << "released before the answer";

  ASSERT_EQ(pending_.size(), 1u);
  pending_[0]();
  ASSERT_EQ(out.replies.size(), 1u);
  // Only the carried ones go; a channel of another call stays.
  EXPECT_EQ(book.open, (std::vector<ChannelRef>{other}));
}

// An empty string, an array, a non-string cmd, a missing cmd and text that is not JSON each get
// exactly one reply starting "malformed bridge message".
TEST_F(CommandTableTest, MalformedMessagesAreRefused) {
  for (const char* message : {"", "[]", "{\"cmd\":5}", "{\"args\":{}}", "not json"}) {
    SCOPED_TRACE(message);
    Recorded out;
    table_.dispatch_message(message, "main", capability_, services_, out.reply());
    ASSERT_EQ(out.replies.size(), 1u);
    EXPECT_EQ(out.replies[0].error().message.rfind("malformed bridge message", 0), 0u);
  }
  // Missing or null arguments count as an empty object.
  Recorded out;
  // A null args value is treated as an empty object, so this call succeeds and answers 1.
  table_.dispatch_message(R"({"cmd":"core:thing|read","args":null})", "main", capability_,
                          services_, out.reply());
  EXPECT_EQ(out.replies[0].value(), 1);
}

}  // namespace
}  // namespace qf
