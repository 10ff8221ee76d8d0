// The command `stream_sse_request`: posts a request and forwards each data line's JSON value to
// the page on a channel while the response is still arriving.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "bridge/command_table.h"

namespace qf {

struct SseSettings {
  // The longest wait for the next piece of the body before the stream counts as over.
  std::chrono::milliseconds idle_limit{std::chrono::seconds(180)};
  // After a final flush that sent messages, the call resolves this much later, so that the page
  // has the messages before the result.
  std::chrono::milliseconds flush_pause{50};
};

struct StreamSseParams {
  std::string url;
  std::string body;
  std::optional<std::string> auth_token;
  ChannelRef on_event;
};

// Reads the arguments `url`, `body`, `authToken` and `onEvent`.
Result<StreamSseParams> parse_stream_sse_params(const Args& args);

// Adds `stream_sse_request` to `table`.
void register_sse_commands(CommandTable& table, SseSettings settings = {});

}  // namespace qf
