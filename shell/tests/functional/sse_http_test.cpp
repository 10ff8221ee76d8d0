// stream_sse_request through the command table with the real libsoup client against a real HTTP
// server on loopback.
#include <glib.h>

#include <optional>

#include "platform/gtk/glib_task_runner.h"
#include "platform/main_thread.h"
#include "platform/soup/soup_streaming_http.h"
#include "sse/stream_command.h"
#include "support/app_harness.h"
#include "support/sse_test_server.h"

namespace qf {
namespace {

using namespace std::chrono_literals;
using testing::Ending;
using testing::Gate;
using testing::pump_until;
using testing::ReceivedRequest;
using testing::Script;
using testing::SseTestServer;
using Clock = std::chrono::steady_clock;

// Stands in for the event sink: emit_all and emit_to do nothing and return an empty Outcome, while
// each send is kept as JSON text per channel id, with the time of the latest send for the pause
// check.
class RecordingSink final : public EventSink {
 public:
  Outcome emit_all(const std::string&, const Json&) override { return {}; }
  Outcome emit_to(const std::string&, const std::string&, const Json&) override { return {}; }
  void send(const ChannelRef& channel, const Json& message) override {
    // dump() writes the message back out in compact form, so a line "data: [1, 2]" is recorded as
    // "[1,2]" and the expectations compare that form.
    by_channel[channel.id].push_back(message.dump());
    last_send = Clock::now();
  }
  std::map<std::int64_t, std::vector<std::string>> by_channel;
  Clock::time_point last_send;
};

// Shared between the test and the dispatch callback, so the result can land after start has
// returned; resolved_at is taken when the callback runs.
struct CallState {
  std::optional<Result<Json>> result;
  Clock::time_point resolved_at;
};

using Messages = std::vector<std::string>;

class SseHttpTest : public ::testing::Test {
 protected:
  // The services hold pointers to the members above and must be set before any dispatch.
  // FinalFlushIsFollowedByThePause expects at least 50ms between the last send and resolution, the
  // second value passed here.
  SseHttpTest() {
    services_.http = &http_;
    services_.events = &sink_;
    services_.tasks = &tasks_;
    register_sse_commands(table_, SseSettings{400ms, 50ms});
  }

  // Dispatches stream_sse_request and returns right away; nothing is delivered until finish or
  // pump_until runs the GLib main loop. The onEvent object carries the channel id, so calls on
  // different channels keep separate lists in sink_.
  std::shared_ptr<CallState> start(const std::string& url, Json token = nullptr,
                                   std::int64_t channel = 1, const std::string& body = "{}") {
    auto state = std::make_shared<CallState>();
    Json args = {{"url", url},
                 {"body", body},
                 {"authToken", std::move(token)},
                 {"onEvent", {{"__channel", channel}, {"page", "p1"}}}};
    table_.dispatch("stream_sse_request", args, "main", Capability{}, services_,
                    [state](Result<Json> result) {
                      state->result = std::move(result);
                      state->resolved_at = Clock::now();
                    });
    return state;
  }

  // A call still open after 10s becomes an Error, so a hung stream fails through result.ok()
  // instead of blocking the test.
  Result<Json> finish(const std::shared_ptr<CallState>& state) {
    if (!pump_until([&] { return state->result.has_value(); }, 10s)) {
      return Error{"the call did not resolve"};
    }
    return *state->result;
  }

  // Each string becomes one piece that the server writes as its own chunk.
  static Script events(std::vector<std::string> pieces, Ending ending = Ending::kComplete) {
    Script script;
    for (auto& piece : pieces) script.steps.push_back({std::move(piece)});
    script.ending = ending;
    return script;
  }

  // operator[] adds an empty entry for a channel that has no messages, so an unused channel reads
  // as an empty list; the list is returned by value.
  Messages sent(std::int64_t channel = 1) { return sink_.by_channel[channel]; }

  SoupStreamingHttpClient http_;
  RecordingSink sink_;
  GlibTaskRunner tasks_;
  ShellServices services_;
  CommandTable table_;
};

TEST_F(SseHttpTest, ForwardsDataLinesInOrderAndResolvesNull) {
  struct Case {
    const char* name;
    Script script;
    Messages expected;
  };
  // In the third case the pieces split the word "data", the two bytes of é and the CR LF pair.
  // Going by the expected list, the ": ping" line, the blank line and "data:1" give no message,
  // while "   data: 5  " gives 5.
  const std::vector<Case> cases = {
      {"two messages with a blank line between",
       events({"data: {\"event\":\"token\"}\n\ndata: [1, 2]\n"}),
       {R"({"event":"token"})", "[1,2]"}},
      {"invalid JSON skipped, next line still sent",
       events({"data: not json\n", "data: {\"event\":\"done\"}\n"}),
       {R"({"event":"done"})"}},
      {"pieces cut inside lines and characters",
       events({"da", "ta: \"caf\xC3", "\xA9\"\r", "\n: ping\n\ndata:1\n   data: 5  \n"}),
       {"\"caf\xC3\xA9\"", "5"}},
      {"idle server after buffered lines",
       events({"data: 1\ndata: 2"}, Ending::kStaySilent),
       {"1", "2"}},
      {"connection dropped mid-stream", events({"data: 1\n", "data: [2"}, Ending::kDrop), {"1"}},
  };
  // Each case gets its own server and channel 100 + i, for example 102 for the third case, so
  // messages from one case never show up in another's list.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    SseTestServer server([&](const ReceivedRequest&) { return cases[i].script; });
    auto call = start(server.url("/stream"), nullptr, static_cast<std::int64_t>(100 + i));
    auto result = finish(call);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_TRUE(result.value().is_null());
    EXPECT_EQ(sent(static_cast<std::int64_t>(100 + i)), cases[i].expected);
  }
}

// The body ends with "data: {}" and no line feed, so "{}" arrives last, and the call must resolve
// at least 50ms after that send.
TEST_F(SseHttpTest, FinalFlushIsFollowedByThePause) {
  SseTestServer server([](const ReceivedRequest&) { return events({"data: 1\ndata: {}"}); });
  auto call = start(server.url("/stream"));
  auto result = finish(call);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(sent(), (Messages{"1", "{}"}));
  EXPECT_GE(call->resolved_at - sink_.last_send, 50ms);
}

// A message leaves while the rest of the body has not been written yet.
TEST_F(SseHttpTest, MessagesGoOutWhileTheBodyIsArriving) {
  auto gate = std::make_shared<Gate>();
  SseTestServer server([&](const ReceivedRequest&) {
    Script script = events({"data: 1\n"});
    script.steps.push_back({"data: 2\n", 0ms, gate});
    return script;
  });
  auto call = start(server.url("/stream"));
  // The second piece is still held by the gate, so this shows a message delivered while the
  // response is unfinished and the call unresolved.
  ASSERT_TRUE(pump_until([&] { return sent().size() == 1; }));
  EXPECT_FALSE(call->result.has_value());
  gate->open();
  ASSERT_TRUE(finish(call).ok());
  EXPECT_EQ(sent(), (Messages{"1", "2"}));
}

TEST_F(SseHttpTest, RejectsWithStatusAndBodyTextOrRequestFailure) {
  struct Case {
    const char* name;
    int status;
    std::string content_type;
    std::string body;
    std::string expected;
  };
  // Non-2xx statuses are written with a Content-Length body. The second case expects the
  // ISO-8859-1 byte E9 to come back as the UTF-8 bytes C3 A9.
  const std::vector<Case> cases = {
      {"expired token", 401, "text/plain", "expired", "HTTP 401: expired"},
      {"charset named by the response", 403, "text/plain; charset=iso-8859-1", "caf\xE9",
       "HTTP 403: caf\xC3\xA9"},
      {"UTF-8 by default", 500, "application/json", "{\"detail\":\"\xE2\x82\xAC\"}",
       "HTTP 500: {\"detail\":\"\xE2\x82\xAC\"}"},
      {"empty body", 404, "text/plain", "", "HTTP 404: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SseTestServer server([&](const ReceivedRequest&) {
      Script script;
      script.status = c.status;
      script.content_type = c.content_type;
      script.steps.push_back({c.body});
      return script;
    });
    auto result = finish(start(server.url("/stream")));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.expected);
  }
  // None of the rejected calls may send anything on a channel.
  EXPECT_TRUE(sink_.by_channel.empty());

  // A port nobody listens on: take one from a server and stop it.
  int closed_port;
  {
    // The server's destructor closes its listener at the end of this block, so its port no longer
    // accepts connections.
    SseTestServer gone([](const ReceivedRequest&) { return Script{}; });
    closed_port = gone.port();
  }
  // Three ways for a request to fail before any status: connection refused, a string that is not a
  // URL, and an ftp scheme. Each must give the prefix followed by some cause.
  for (std::string url : {"http://127.0.0.1:" + std::to_string(closed_port) + "/stream",
                          std::string("not a url"), std::string("ftp://127.0.0.1/x")}) {
    auto result = finish(start(url));
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_TRUE(result.error().message.starts_with("HTTP request failed: "))
        << result.error().message;
    EXPECT_GT(result.error().message.size(), std::string("HTTP request failed: ").size());
  }
}

TEST_F(SseHttpTest, SendsThePostWithItsHeaders) {
  struct Case {
    Json token;
    std::optional<std::string> authorization;
  };
  const std::vector<Case> cases = {
      {nullptr, std::nullopt}, {"", "Bearer "}, {"t0k.en", "Bearer t0k.en"}};
  SseTestServer server([](const ReceivedRequest&) { return events({"data: 1\n"}); });
  // The body holds UTF-8 and spaces after commas, so it must reach the server byte for byte, not
  // re-serialized.
  const std::string body = "{\"transcript\":\"caf\xC3\xA9\",\"n\":[1, 2]}";
  for (const auto& c : cases)
    ASSERT_TRUE(finish(start(server.url("/api/v3/x?a=1"), c.token, 1, body)).ok());
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].token.dump());
    const auto& request = requests[i];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v3/x?a=1");
    EXPECT_EQ(request.body, body);
    EXPECT_EQ(request.headers.at("content-type"), "application/json");
    EXPECT_EQ(request.headers.at("accept"), "text/event-stream");
    auto auth = request.headers.find("authorization");
    std::optional<std::string> seen;
    if (auth != request.headers.end()) seen = auth->second;
    EXPECT_EQ(seen, cases[i].authorization);
  }
}

TEST_F(SseHttpTest, ConcurrentCallsKeepTheirOwnOrder) {
  constexpr int COUNT = 60;
  // Both responses start only once both requests have arrived, so they are read side by side.
  auto both_arrived = std::make_shared<Gate>();
  SseTestServer server([&](const ReceivedRequest& request) {
    // The target without its leading slash: "/a" gives "a".
    std::string tag = request.target.substr(1);
    Script script;
    script.steps.push_back({"", 0ms, both_arrived});
    for (int i = 0; i < COUNT; ++i) {
      // Pieces end inside a line, so each call's buffer carries text between reads.
      script.steps.push_back({"\"" + tag + "\", " + std::to_string(i) + "]\ndata: [", 1ms});
    }
    script.steps.front().bytes = "data: [";
    return script;
  });
  auto a = start(server.url("/a"), nullptr, 1);
  auto b = start(server.url("/b"), nullptr, 2);
  // The responses are held at the gate until both requests are recorded, so the two bodies are
  // read at the same time.
  ASSERT_TRUE(pump_until([&] { return server.requests().size() == 2; }));
  both_arrived->open();
  ASSERT_TRUE(finish(a).ok());
  ASSERT_TRUE(finish(b).ok());
  for (auto [channel, tag] : {std::pair<std::int64_t, std::string>{1, "a"}, {2, "b"}}) {
    Messages expected;
    for (int i = 0; i < COUNT; ++i)
      expected.push_back("[\"" + tag + "\"," + std::to_string(i) + "]");
    EXPECT_EQ(sent(channel), expected) << tag;
  }
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
