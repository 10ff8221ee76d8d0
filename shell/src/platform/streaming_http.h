// An HTTP client that posts a request and hands the response body over chunk by chunk.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace qf {

struct HttpHeader {
  std::string name;
  std::string value;
};

// One POST request whose response is read as a stream.
struct StreamingRequest {
  std::string url;
  std::string body;
  std::vector<HttpHeader> headers;
  // The longest wait for the next piece of the response body.
  std::chrono::milliseconds idle_limit{std::chrono::seconds(180)};
};

// Receives what happens to one request. Exactly one of on_failed, on_error_status and on_end
// ends the call; on_chunk comes only before on_end. Every call arrives on the main thread.
class StreamingResponseHandler {
 public:
  virtual ~StreamingResponseHandler() = default;
  // The request could not be sent or no response head arrived; `cause` says why.
  virtual void on_failed(const std::string& cause) = 0;
  // The status is outside 200-299; `body_text` is the whole body decoded in the charset the
  // response names (UTF-8 when it names none), or empty when the body could not be read.
  virtual void on_error_status(int status, const std::string& body_text) = 0;
  // The next piece of a successful response's body.
  virtual void on_chunk(std::span<const std::uint8_t> bytes) = 0;
  // The body is over: it ended, the connection failed, or the idle limit passed.
  virtual void on_end() = 0;
};

class StreamingHttpClient {
 public:
  virtual ~StreamingHttpClient() = default;
  // Starts `request` on a fresh connection pool and returns at once. The client keeps `handler`
  // alive until the call has ended.
  virtual void post(StreamingRequest request,
                    std::shared_ptr<StreamingResponseHandler> handler) = 0;
};

}  // namespace qf
