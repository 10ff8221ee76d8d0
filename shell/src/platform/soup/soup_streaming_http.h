// The streaming HTTP client on libsoup 3, driven by the GLib main loop.
#pragma once

#include <memory>

#include "platform/streaming_http.h"

namespace qf {

// Every request gets its own SoupSession, so calls share no connections or state. All callbacks
// run on the thread-default main context of the caller (the main thread). Destroying the client
// cancels calls still running; their handlers are not called again.
class SoupStreamingHttpClient final : public StreamingHttpClient {
 public:
  SoupStreamingHttpClient();
  ~SoupStreamingHttpClient() override;
  SoupStreamingHttpClient(const SoupStreamingHttpClient&) = delete;
  SoupStreamingHttpClient& operator=(const SoupStreamingHttpClient&) = delete;

  void post(StreamingRequest request, std::shared_ptr<StreamingResponseHandler> handler) override;

  struct Registry;

 private:
  std::shared_ptr<Registry> registry_;
};

}  // namespace qf
