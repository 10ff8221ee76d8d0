// stream_sse_request called from the real page in the real shell, against a loopback server.
#include "platform/streaming_http.h"
#include "support/app_harness.h"
#include "support/sse_test_server.h"

namespace qf {
namespace {

using namespace std::chrono_literals;
using testing::AppHarness;
using testing::Gate;
using testing::pump_until;
using testing::ReceivedRequest;
using testing::Script;
using testing::SseTestServer;

// Passes calls to the application's own client and notes what the call saw, so a test can tell
// that a call went on to the end of its body after the page that made it was reloaded.
class ObservingClient final : public StreamingHttpClient {
 public:
  struct Seen {
    std::string body;
    bool ended = false;
  };

  explicit ObservingClient(StreamingHttpClient& real) : real_(real) {}
  StreamingHttpClient* real() { return &real_; }

  void post(StreamingRequest request, std::shared_ptr<StreamingResponseHandler> handler) override {
    real_.post(std::move(request), std::make_shared<Handler>(std::move(handler), seen));
  }

  std::shared_ptr<Seen> seen = std::make_shared<Seen>();

 private:
  class Handler final : public StreamingResponseHandler {
   public:
    Handler(std::shared_ptr<StreamingResponseHandler> inner, std::shared_ptr<Seen> seen)
        : inner_(std::move(inner)), seen_(std::move(seen)) {}
    void on_failed(const std::string& cause) override { inner_->on_failed(cause); }
    void on_error_status(int status, const std::string& text) override {
      inner_->on_error_status(status, text);
    }
    void on_chunk(std::span<const std::uint8_t> bytes) override {
      seen_->body.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      inner_->on_chunk(bytes);
    }
    void on_end() override {
      inner_->on_end();
      seen_->ended = true;
    }

   private:
    std::shared_ptr<StreamingResponseHandler> inner_;
    std::shared_ptr<Seen> seen_;
  };

  StreamingHttpClient& real_;
};

// Records the channel messages that reach the page for the page id "sse-test", and starts a call
// whose result the page keeps.
constexpr char RECORD_CHANNEL[] =
    "window.__sse = { got: [], results: {} };"
    "const deliver = window.__qfBridge.deliver;"
    "window.__qfBridge.deliver = (m) => {"
    "  if (m.kind === 'channel' && m.page === 'sse-test') window.__sse.got.push(m);"
    "  deliver(m);"
    "};"
    "return true;";

std::string start_call_script(const std::string& url, int channel) {
  Json message = {{"cmd", "stream_sse_request"},
                  {"args",
                   {{"url", url},
                    {"body", "{\"transcript\":\"x\"}"},
                    {"authToken", "tok"},
                    {"onEvent", {{"__channel", channel}, {"page", "sse-test"}}}}}};
  return "window.webkit.messageHandlers.qf.postMessage(" + Json(message.dump()).dump() +
         ").then((r) => { window.__sse.results[" + std::to_string(channel) +
         "] = JSON.parse(r); });"
         "return true;";
}

class SsePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(harness_.start());
    ASSERT_EQ(harness_.eval("main", RECORD_CHANNEL).value_or(nullptr), Json(true));
  }

  Json page_state() { return harness_.eval("main", "return window.__sse;").value_or(nullptr); }

  AppHarness harness_;
};

TEST_F(SsePageTest, MessagesReachThePageInOrderBeforeTheResult) {
  constexpr int COUNT = 300;
  SseTestServer server([](const ReceivedRequest&) {
    Script script;
    std::string piece;
    for (int i = 0; i < COUNT; ++i) {
      piece += "data: {\"event\":\"token\",\"i\":" + std::to_string(i) + "}\n\n";
      if (i % 7 == 6) {
        script.steps.push_back({piece + "data: {\"event\":", i % 21 == 20 ? 1ms : 0ms});
        piece = "\"cut\"}\n";
      }
    }
    script.steps.push_back({piece + "data: {\"event\":\"done\"}"});
    return script;
  });
  ASSERT_EQ(harness_.eval("main", start_call_script(server.url("/stream"), 3)).value_or(nullptr),
            Json(true));
  ASSERT_TRUE(pump_until([&] { return page_state()["results"].contains("3"); }, 20s));
  Json state = page_state();
  EXPECT_EQ(state["results"]["3"], (Json{{"ok", nullptr}}));
  std::vector<int> tokens;
  int cut = 0;
  Json& got = state["got"];
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i]["index"], static_cast<int>(i));
    EXPECT_EQ(got[i]["id"], 3);
    const Json& payload = got[i]["payload"];
    if (payload["event"] == "token") tokens.push_back(payload["i"].get<int>());
    if (payload["event"] == "cut") ++cut;
  }
  std::vector<int> expected(COUNT);
  for (int i = 0; i < COUNT; ++i) expected[i] = i;
  EXPECT_EQ(tokens, expected);
  EXPECT_EQ(cut, COUNT / 7);
  ASSERT_FALSE(got.empty());
  // The last line had no line feed: it comes from the final flush, before the result.
  EXPECT_EQ(got.back()["payload"], (Json{{"event", "done"}}));
}

TEST_F(SsePageTest, TheShellForgetsAChannelOnceItsCallHasEnded) {
  SseTestServer server([](const ReceivedRequest& request) {
    Script script;
    if (request.target == "/refused") {
      script.status = 500;
      script.steps.push_back({"no"});
    } else {
      script.steps.push_back({"data: {\"n\":1}\n\ndata: {\"n\":2}\n\n"});
    }
    return script;
  });
  // A long day of generating, in short: streams that end, streams that are refused, and a
  // channel number used again by a later page load.
  const struct {
    const char* path;
    int channel;
    Json result;
    std::size_t messages;
  } calls[] = {
      {"/stream", 5, Json{{"ok", nullptr}}, 2},
      {"/refused", 6, Json{{"error", "HTTP 500: no"}}, 0},
      {"/stream", 5, Json{{"ok", nullptr}}, 2},
  };
  std::size_t seen = 0;
  for (const auto& call : calls) {
    SCOPED_TRACE(call.path);
    std::string key = std::to_string(call.channel);
    ASSERT_EQ(harness_.eval("main", "delete window.__sse.results[" + key + "]; return true;")
                  .value_or(nullptr),
              Json(true));
    ASSERT_EQ(harness_.eval("main", start_call_script(server.url(call.path), call.channel))
                  .value_or(nullptr),
              Json(true));
    ASSERT_TRUE(pump_until([&] { return page_state()["results"].contains(key); }, 20s));
    Json state = page_state();
    EXPECT_EQ(state["results"][key], call.result);
    EXPECT_EQ(harness_.shell().tracked_channels(), 0u);
    // Each call numbers its messages from 0 again.
    ASSERT_EQ(state["got"].size(), seen + call.messages);
    for (std::size_t i = 0; i < call.messages; ++i) {
      EXPECT_EQ(state["got"][seen + i]["index"], static_cast<int>(i));
    }
    seen += call.messages;
  }
}

TEST_F(SsePageTest, ReloadDuringAStreamNeitherStopsTheCallNorTheShell) {
  ObservingClient observer(*harness_.services().http);
  harness_.services().http = &observer;
  auto gate = std::make_shared<Gate>();
  SseTestServer server([&](const ReceivedRequest&) {
    Script script;
    script.steps.push_back({"data: 1\ndata: 2\ndata: 3\n"});
    script.steps.push_back({"data: 4\n", 0ms, gate});
    script.steps.push_back({"data: 5\ndata: 6\n", 5ms});
    return script;
  });
  ASSERT_EQ(harness_.eval("main", start_call_script(server.url("/stream"), 9)).value_or(nullptr),
            Json(true));
  ASSERT_TRUE(pump_until([&] { return page_state()["got"].size() == 3; }));

  webkit_web_view_reload(harness_.shell().web_window("main")->web_view());
  ASSERT_TRUE(pump_until([&] { return page_state().is_null(); }));
  ASSERT_TRUE(harness_.wait_for_page("main"));
  gate->open();

  // The call reads the rest of the body and answers the page that is gone.
  ASSERT_TRUE(pump_until([&] { return observer.seen->ended; }));
  EXPECT_EQ(observer.seen->body, "data: 1\ndata: 2\ndata: 3\ndata: 4\ndata: 5\ndata: 6\n");
  EXPECT_EQ(server.finished(), 1);

  // The shell and the new page still work, including a new stream.
  harness_.services().http = observer.real();
  auto greeting = harness_.call("main", "greet", {{"name", "Ada"}});
  EXPECT_TRUE(greeting.ok) << greeting.error;
  ASSERT_EQ(harness_.eval("main", RECORD_CHANNEL).value_or(nullptr), Json(true));
  SseTestServer second([](const ReceivedRequest&) {
    Script script;
    script.steps.push_back({"data: \"again\"\n"});
    return script;
  });
  ASSERT_EQ(harness_.eval("main", start_call_script(second.url("/stream"), 1)).value_or(nullptr),
            Json(true));
  ASSERT_TRUE(pump_until([&] { return page_state()["results"].contains("1"); }));
  EXPECT_EQ(page_state()["got"][0]["payload"], "again");
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
