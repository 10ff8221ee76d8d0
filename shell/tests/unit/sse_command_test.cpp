/*
 * Tests the stream_sse_request command. It turns its arguments into a POST request, passes it to a
 * fake HTTP client that keeps the response handler, and each test then drives that handler by hand
 * with chunks, an end, an error status or a transport failure. Parsed data lines go to the
 * recording sink on the caller's channel, and each answer of the command is appended to results_.
 * HeldTasks runs main-thread posts at once but keeps background tasks, so a test can see whether
 * the answer waits for one of them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/config.h"
#include "platform/main_thread.h"
#include "platform/streaming_http.h"
#include "sse/stream_command.h"

namespace qf {
namespace {

// Views the text's bytes as unsigned bytes without copying them. The span is valid only while the
// text lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Keeps every request but only the latest handler. handler() dereferences it, so it may be called
// only after a post.
class FakeHttpClient final : public StreamingHttpClient {
 public:
  void post(StreamingRequest request, std::shared_ptr<StreamingResponseHandler> handler) override {
    requests.push_back(std::move(request));
    handler_ = std::move(handler);
  }
  StreamingResponseHandler& handler() { return *handler_; }
  std::vector<StreamingRequest> requests;

 private:
  std::shared_ptr<StreamingResponseHandler> handler_;
};

// Only channel sends are recorded, together with the channel they went to.
class RecordingSink final : public EventSink {
 public:
  Outcome emit_all(const std::string&, const Json&) override { return {}; }
  Outcome emit_to(const std::string&, const std::string&, const Json&) override { return {}; }
  void send(const ChannelRef& channel, const Json& message) override {
    sent.push_back({channel, message.dump()});
  }
  std::vector<std::pair<ChannelRef, std::string>> sent;
};

// Keeps background tasks until the test runs them, so the test can see what waits for them.
class HeldTasks final : public TaskRunner {
 public:
  // Main-thread hops run inline, so the only thing held back is background work.
  void post_main(std::function<void()> task) override { task(); }
  void spawn_blocking(std::function<void()> task) override { held.push_back(std::move(task)); }
  std::vector<std::function<void()>> held;
};

class StreamCommandTest : public ::testing::Test {
 protected:
  StreamCommandTest() {
    services_.http = &http_;
    services_.events = &sink_;
    services_.tasks = &tasks_;
    // The first duration shows up later as the request's idle limit of 250 ms.
    register_sse_commands(
        table_, SseSettings{std::chrono::milliseconds(250), std::chrono::milliseconds(1)});
  }

  // The onEvent object names channel 4 and page "load-1". Together with the dispatching window
  // "main", these form the ChannelRef that the sends are expected to carry.
  void call(Json token) {
    Json args = {{"url", "http://127.0.0.1:1/stream"},
                 {"body", "{\"q\":1}"},
                 {"authToken", std::move(token)},
                 {"onEvent", {{"__channel", 4}, {"page", "load-1"}}}};
    table_.dispatch("stream_sse_request", args, "main", Capability{}, services_,
                    [this](Result<Json> result) { results_.push_back(std::move(result)); });
  }

  std::vector<std::string> sent_texts() const {
    std::vector<std::string> texts;
    for (const auto& [channel, text] : sink_.sent) texts.push_back(text);
    return texts;
  }

  FakeHttpClient http_;
  RecordingSink sink_;
  HeldTasks tasks_;
  ShellServices services_;
  CommandTable table_;
  std::vector<Result<Json>> results_;
};

TEST_F(StreamCommandTest, BuildsThePostWithHeadersForEachTokenForm) {
  struct Case {
    Json token;
    std::optional<std::string> authorization;
  };
  // A null token gives no Authorization header. An empty string still gives "Bearer " with nothing
  // after it.
  const std::vector<Case> cases = {
      {nullptr, std::nullopt}, {"", "Bearer "}, {"abc.def", "Bearer abc.def"}};
  for (const auto& c : cases) {
    call(c.token);
    const StreamingRequest& request = http_.requests.back();
    EXPECT_EQ(request.url, "http://127.0.0.1:1/stream");
    EXPECT_EQ(request.body, "{\"q\":1}");
    EXPECT_EQ(request.idle_limit, std::chrono::milliseconds(250));
    std::optional<std::string> authorization;
    std::vector<std::string> names;
    for (const auto& header : request.headers) {
      names.push_back(header.name);
      if (header.name == "Authorization") authorization = header.value;
    }
    EXPECT_EQ(authorization, c.authorization) << c.token.dump();
    // Content-Type and Accept always come first, in this order. Authorization, when present, is
    // the third and last header.
    EXPECT_EQ(request.headers[0].name, "Content-Type");
    EXPECT_EQ(request.headers[0].value, "application/json");
    EXPECT_EQ(request.headers[1].name, "Accept");
    EXPECT_EQ(request.headers[1].value, "text/event-stream");
    EXPECT_EQ(names.size(), c.authorization ? 3u : 2u);
  }
}

// An error status becomes "HTTP <status>: <text>" and a transport failure gets the "HTTP request
// failed: " prefix. Neither one sends anything on the channel.
TEST_F(StreamCommandTest, ReportsFailuresAsTheirErrorTexts) {
  call(nullptr);
  http_.handler().on_error_status(401, "expired");
  call(nullptr);
  http_.handler().on_failed("Could not connect to 127.0.0.1: Connection refused");
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_EQ(results_[0].error().message, "HTTP 401: expired");
  EXPECT_EQ(results_[1].error().message,
            "HTTP request failed: Could not connect to 127.0.0.1: Connection refused");
  EXPECT_TRUE(sink_.sent.empty());
}

TEST_F(StreamCommandTest, SendsOnTheCallersChannelAndPausesOnlyAfterAFlushThatSent) {
  call(nullptr);
  // The first chunk completes one data line, which is sent at once. The trailing "da" stays
  // buffered.
  http_.handler().on_chunk(bytes_of("data: {\"event\":\"token\"}\n\nda"));
  ASSERT_EQ(sent_texts(), std::vector<std::string>{R"({"event":"token"})"});
  EXPECT_EQ(sink_.sent[0].first, (ChannelRef{"main", "load-1", 4}));
  http_.handler().on_chunk(bytes_of("ta: {}"));
  // The end flushes the unterminated "data: {}" line, so "{}" is sent at this point.
  http_.handler().on_end();
  EXPECT_EQ(sent_texts(), (std::vector<std::string>{R"({"event":"token"})", "{}"}));
  // The flush sent a message, so the answer waits for the pause on a background task.
  EXPECT_TRUE(results_.empty());
  // Running the one held background task is what delivers the null answer.
  ASSERT_EQ(tasks_.held.size(), 1u);
  tasks_.held[0]();
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_TRUE(results_[0].ok());
  EXPECT_TRUE(results_[0].value().is_null());

  // Without anything left to flush the call resolves at once.
  call(nullptr);
  // "data: 1" ends with a line feed, so the flush at the end has nothing to send. The held count
  // stays at 1 because no new background task was spawned for this call.
  http_.handler().on_chunk(bytes_of("data: 1\n"));
  http_.handler().on_end();
  EXPECT_EQ(tasks_.held.size(), 1u);
  ASSERT_EQ(results_.size(), 2u);
  EXPECT_TRUE(results_[1].value().is_null());
}

TEST_F(StreamCommandTest, RejectsBadArgumentsBeforeSending) {
  // onEvent is a number rather than an object. The call is rejected with a message naming the
  // field, and no request reaches the client.
  Json args = {{"url", "http://127.0.0.1:1/"}, {"body", "{}"}, {"onEvent", 3}};
  args["authToken"] = nullptr;
  table_.dispatch("stream_sse_request", args, "main", Capability{}, services_,
                  [this](Result<Json> result) { results_.push_back(std::move(result)); });
  ASSERT_EQ(results_.size(), 1u);
  EXPECT_FALSE(results_[0].ok());
  EXPECT_NE(results_[0].error().message.find("onEvent"), std::string::npos);
  EXPECT_TRUE(http_.requests.empty());
}

}  // namespace
}  // namespace qf
