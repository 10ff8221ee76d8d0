/*
 * Runs each streaming POST as a self-owning SoupCall. post creates it, start checks the URL and
 * sends the request on a fresh session, sent_cb reads the status, and read_next and read_cb loop
 * over body pieces until the stream ends, fails, or the idle timer cancels a read. A success body
 * goes to the handler piece by piece; an error-status body is gathered and decoded once at the
 * end. Every ending runs through end or fail into finish, which deletes the call. The client and
 * its calls share a Registry, so destroying the client abandons each call, and that call's next
 * callback only deletes it.
 */
#include "platform/soup/soup_streaming_http.h"

#include <libsoup/soup.h>

#include <string>
#include <unordered_set>

#include "platform/gtk/gobject_ptr.h"
#include "sse/utf8_stream_decoder.h"

namespace qf {

namespace {
class SoupCall;
}  // namespace

// The calls in flight, so that the client can cancel them when it goes away.
struct SoupStreamingHttpClient::Registry {
  // Cleared by the client's destructor before it abandons the calls; after that, a call's
  // destructor leaves `calls` alone.
  bool alive = true;
  // Each call inserts itself when constructed and erases itself when destroyed, as long as the
  // client is alive.
  std::unordered_set<SoupCall*> calls;
};

namespace {

// Pieces of the body are read up to this size; a read completes with whatever has arrived.
constexpr gsize READ_SIZE = 64 * 1024;

// Text of an error-status body in the charset the response names. A charset GLib does not know is
// read as UTF-8; bytes that are invalid in a known charset make the body unreadable (empty).
std::string decode_error_body(const std::string& bytes, const char* charset) {
  auto as_utf8 = [&] {
    return sse::decode_utf8_lossy(
        {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  // No charset, or "utf-8"/"utf8" in any case, skips g_convert; a name such as "latin1" goes on to
  // conversion.
  if (charset == nullptr || g_ascii_strcasecmp(charset, "utf-8") == 0 ||
      g_ascii_strcasecmp(charset, "utf8") == 0) {
    return as_utf8();
  }
  g_autoptr(GError) error = nullptr;
  gsize written = 0;
  g_autofree gchar* converted = g_convert(bytes.data(), static_cast<gssize>(bytes.size()), "UTF-8",
                                          charset, nullptr, &written, &error);
  if (converted != nullptr) return std::string(converted, written);
  // NO_CONVERSION means the charset is unknown, so UTF-8 is tried; any other error, such as
  // invalid input bytes, yields an empty body.
  if (g_error_matches(error, G_CONVERT_ERROR, G_CONVERT_ERROR_NO_CONVERSION)) return as_utf8();
  return {};
}

// One request from sending to the end of its body. It deletes itself when it is over.
class SoupCall {
 public:
  SoupCall(std::shared_ptr<SoupStreamingHttpClient::Registry> registry, StreamingRequest request,
           std::shared_ptr<StreamingResponseHandler> handler)
      : registry_(std::move(registry)),
        request_(std::move(request)),
        handler_(std::move(handler)),
        cancellable_(GObjectPtr<GCancellable>::adopt(g_cancellable_new())) {
    registry_->calls.insert(this);
  }

  // Removing the timer keeps idle_limit_cb from running on a deleted call.
  ~SoupCall() {
    stop_idle_timer();
    if (registry_->alive) registry_->calls.erase(this);
  }

  // Called by the client when it is destroyed: the handler hears nothing more.
  void abandon() {
    // The null handler is what later callbacks check: read_cb, end and fail then skip it.
    // Cancelling makes the pending operation complete, and its callback deletes the call.
    handler_.reset();
    g_cancellable_cancel(cancellable_.get());
  }

  void start() {
    g_autoptr(GError) error = nullptr;
    g_autoptr(GUri) uri =
        g_uri_parse(request_.url.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
    // Each fail deletes the call, so start returns at once after it.
    if (uri == nullptr) return fail(error->message);
    const char* scheme = g_uri_get_scheme(uri);
    if (g_ascii_strcasecmp(scheme, "http") != 0 && g_ascii_strcasecmp(scheme, "https") != 0) {
      return fail("URL scheme `" + std::string(scheme) + "` is not supported");
    }
    const char* host = g_uri_get_host(uri);
    if (host == nullptr || *host == '\0') return fail("URL has no host");

    // A session per call, so cancelling or ending one call touches no other.
    session_ = GObjectPtr<SoupSession>::adopt(soup_session_new());
    message_ = GObjectPtr<SoupMessage>::adopt(soup_message_new_from_uri("POST", uri));
    if (!message_) return fail("URL cannot be requested");
    g_autoptr(GBytes) body = g_bytes_new(request_.body.data(), request_.body.size());
    soup_message_set_request_body_from_bytes(message_.get(), nullptr, body);
    SoupMessageHeaders* headers = soup_message_get_request_headers(message_.get());
    for (const HttpHeader& header : request_.headers) {
      soup_message_headers_replace(headers, header.name.c_str(), header.value.c_str());
    }
    // `this` is the callback data; the call stays alive until sent_cb runs, since only a callback
    // deletes it.
    soup_session_send_async(session_.get(), message_.get(), G_PRIORITY_DEFAULT, cancellable_.get(),
                            sent_cb, this);
  }

 private:
  static void sent_cb(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<SoupCall*>(data);
    g_autoptr(GError) error = nullptr;
    GInputStream* stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (stream == nullptr) return call->fail(error->message);
    call->body_ = GObjectPtr<GInputStream>::adopt(stream);
    guint status = soup_message_get_status(call->message_.get());
    // For example, 204 counts as success; 301 and 404 are error statuses whose body is gathered
    // rather than streamed.
    call->error_status_ = status < 200 || status > 299;
    call->read_next();
  }

  void read_next() {
    // The timer is armed per read, so the limit applies to each wait for a piece, not to the whole
    // body.
    start_idle_timer();
    g_input_stream_read_bytes_async(body_.get(), READ_SIZE, G_PRIORITY_DEFAULT, cancellable_.get(),
                                    read_cb, this);
  }

  static void read_cb(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<SoupCall*>(data);
    call->stop_idle_timer();
    g_autoptr(GError) error = nullptr;
    g_autoptr(GBytes) bytes =
        g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    // The client was destroyed: delete the call without telling anyone.
    if (call->handler_ == nullptr) return call->finish();
    if (bytes == nullptr) {
      // A transport error or the idle limit: a stream ends quietly, an error body is unreadable.
      if (call->error_status_) call->error_body_.clear();
      return call->end();
    }
    gsize size = 0;
    const auto* piece = static_cast<const std::uint8_t*>(g_bytes_get_data(bytes, &size));
    // An empty piece is the end of the stream.
    if (size == 0) return call->end();
    if (call->error_status_) {
      call->error_body_.append(reinterpret_cast<const char*>(piece), size);
    } else {
      // The handler may destroy the client, which resets handler_, so the check below must follow
      // this call.
      call->handler_->on_chunk({piece, size});
      // The handler may not outlive a client that was destroyed while it ran.
      if (call->handler_ == nullptr) return call->finish();
    }
    call->read_next();
  }

  static gboolean idle_limit_cb(gpointer data) {
    auto* call = static_cast<SoupCall*>(data);
    call->idle_source_ = 0;
    // Cancelling makes the pending read complete with an error, which read_cb treats as the end of
    // the body.
    g_cancellable_cancel(call->cancellable_.get());
    return G_SOURCE_REMOVE;
  }

  void start_idle_timer() {
    stop_idle_timer();
    auto ms = request_.idle_limit.count();
    // A zero or negative limit becomes 0 ms, which cancels the read on the next turn of the main
    // loop.
    idle_source_ = g_timeout_add(static_cast<guint>(ms > 0 ? ms : 0), idle_limit_cb, this);
  }

  void stop_idle_timer() {
    if (idle_source_ != 0) g_source_remove(idle_source_);
    idle_source_ = 0;
  }

  void end() {
    if (handler_) {
      if (error_status_) {
        SoupMessageHeaders* headers = soup_message_get_response_headers(message_.get());
        g_autoptr(GHashTable) params = nullptr;
        // The charset comes from the Content-Type parameters; "text/plain; charset=iso-8859-1"
        // yields "iso-8859-1".
        soup_message_headers_get_content_type(headers, &params);
        const char* charset =
            params ? static_cast<const char*>(g_hash_table_lookup(params, "charset")) : nullptr;
        handler_->on_error_status(static_cast<int>(soup_message_get_status(message_.get())),
                                  decode_error_body(error_body_, charset));
      } else {
        handler_->on_end();
      }
    }
    finish();
  }

  void fail(const std::string& cause) {
    if (handler_) handler_->on_failed(cause);
    finish();
  }

  // The destructor stops the timer and unregisters the call; every caller returns right after
  // this.
  void finish() { delete this; }

  std::shared_ptr<SoupStreamingHttpClient::Registry> registry_;
  StreamingRequest request_;
  std::shared_ptr<StreamingResponseHandler> handler_;
  GObjectPtr<GCancellable> cancellable_;
  GObjectPtr<SoupSession> session_;
  GObjectPtr<SoupMessage> message_;
  GObjectPtr<GInputStream> body_;
  bool error_status_ = false;
  std::string error_body_;
  guint idle_source_ = 0;
};

}  // namespace

SoupStreamingHttpClient::SoupStreamingHttpClient() : registry_(std::make_shared<Registry>()) {}

SoupStreamingHttpClient::~SoupStreamingHttpClient() {
  registry_->alive = false;
  // Abandon does not delete the calls here; each one deletes itself later in a callback, after
  // `alive` is already false.
  for (SoupCall* call : registry_->calls) call->abandon();
  registry_->calls.clear();
}

void SoupStreamingHttpClient::post(StreamingRequest request,
                                   std::shared_ptr<StreamingResponseHandler> handler) {
  // The call owns itself from here on; the client tracks it only through the registry.
  auto* call = new SoupCall(registry_, std::move(request), std::move(handler));
  call->start();
}

}  // namespace qf
