#include "sse/stream_command.h"

#include <memory>
#include <thread>

#include "platform/main_thread.h"
#include "platform/streaming_http.h"
#include "sse/event_stream.h"

namespace qf {
namespace {

constexpr char REQUEST_FAILED[] = "HTTP request failed:";

// The state of one call: its own reader and channel. All of it is touched on the main thread.
class StreamCall final : public StreamingResponseHandler {
 public:
  StreamCall(ChannelRef channel, EventSink* events, TaskRunner* tasks, SseSettings settings,
             Reply reply)
      : channel_(std::move(channel)),
        events_(events),
        tasks_(tasks),
        settings_(settings),
        reply_(std::move(reply)) {}

  void on_failed(const std::string& cause) override {
    complete(prefixed_error(REQUEST_FAILED, cause));
  }

  void on_error_status(int status, const std::string& body_text) override {
    complete(Error{"HTTP " + std::to_string(status) + ": " + body_text});
  }

  void on_chunk(std::span<const std::uint8_t> bytes) override {
    reader_.feed(bytes, [this](Json&& value) { send(value); });
  }

  void on_end() override {
    std::size_t flushed = reader_.finish([this](Json&& value) { send(value); });
    if (flushed == 0 || settings_.flush_pause.count() <= 0 || tasks_ == nullptr) {
      complete(Json(nullptr));
      return;
    }
    // The pause must not hold up the main thread, where other streams and the pages run.
    Reply reply = std::move(reply_);
    done_ = true;
    TaskRunner* tasks = tasks_;
    auto pause = settings_.flush_pause;
    tasks->spawn_blocking([tasks, pause, reply = std::move(reply)]() mutable {
      std::this_thread::sleep_for(pause);
      tasks->post_main([reply = std::move(reply)] { reply(Json(nullptr)); });
    });
  }

 private:
  void send(const Json& value) {
    // A page that went away (for example reloaded) drops the message; reading goes on.
    if (events_) events_->send(channel_, value);
  }

  void complete(Result<Json> result) {
    if (done_) return;
    done_ = true;
    Reply reply = std::move(reply_);
    reply(std::move(result));
  }

  ChannelRef channel_;
  EventSink* events_;
  TaskRunner* tasks_;
  SseSettings settings_;
  Reply reply_;
  sse::EventStreamReader reader_;
  bool done_ = false;
};

}  // namespace

Result<StreamSseParams> parse_stream_sse_params(const Args& args) {
  auto url = args.string("url");
  if (!url) return url.error();
  auto body = args.string("body");
  if (!body) return body.error();
  auto token = args.nullable_string("authToken");
  if (!token) return token.error();
  auto channel = args.channel("onEvent");
  if (!channel) return channel.error();
  return StreamSseParams{std::move(url.value()), std::move(body.value()), std::move(token.value()),
                         std::move(channel.value())};
}

void register_sse_commands(CommandTable& table, SseSettings settings) {
  table.add_async<StreamSseParams>(
      "stream_sse_request", parse_stream_sse_params,
      [settings](StreamSseParams&& params, CommandContext& ctx, Reply reply) {
        StreamingHttpClient* http = ctx.services.http;
        if (http == nullptr) {
          return reply(prefixed_error(REQUEST_FAILED, "no HTTP client is available"));
        }
        StreamingRequest request;
        request.url = std::move(params.url);
        request.body = std::move(params.body);
        request.headers = {{"Content-Type", "application/json"}, {"Accept", "text/event-stream"}};
        if (params.auth_token) {
          request.headers.push_back({"Authorization", "Bearer " + *params.auth_token});
        }
        request.idle_limit = settings.idle_limit;
        http->post(std::move(request),
                   std::make_shared<StreamCall>(std::move(params.on_event), ctx.services.events,
                                                ctx.services.tasks, settings, std::move(reply)));
      });
}

}  // namespace qf
