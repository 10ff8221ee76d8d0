/*
 * Runs two loopback HTTP servers on libsoup, one for the backend and one for the collector, and
 * both send every request to handle_cb with their own Endpoint. handle_cb answers CORS preflights
 * itself and strips the base path on the backend. It then copies the method, path, query,
 * lower-cased headers, body and any multipart parts into a Request for the App's backend or
 * collector handler. The Response goes back as JSON, or through start_event_stream when it carries
 * a stream, and a one-line access log follows. serve owns both servers and blocks in the GLib main
 * loop until SIGINT or SIGTERM quits it.
 */
#include "server/soup_glue.h"

#include "server/event_stream.h"

#include <glib-unix.h>
#include <libsoup/soup.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace qf {

namespace {

// Per-server context handed to libsoup as handler user data. It points at objects in serve's stack
// frame, so it is only valid while serve runs. backend selects base-path stripping and which App
// handler runs.
struct Endpoint {
  App* app;
  const ServeOptions* options;
  bool backend;
};

bool origin_allowed(const ServeOptions& options, const char* origin) {
  return origin && std::find(options.cors_origins.begin(), options.cors_origins.end(),
                             std::string(origin)) != options.cors_origins.end();
}

// A 204 gets a status and no body. Every other status gets the dumped JSON, copied into libsoup so
// the local string may be freed when this returns.
void send_json(SoupServerMessage* msg, const Response& response) {
  soup_server_message_set_status(msg, static_cast<guint>(response.status), nullptr);
  if (response.status == 204) return;
  std::string text = response.body.dump();
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, text.data(),
                                   text.size());
}

// Reads a multipart/form-data body into uploaded files; false when it cannot be parsed.
bool read_multipart(SoupServerMessage* msg, std::vector<UploadedFile>* files) {
  // The body is flattened into one GBytes so the multipart parser sees contiguous bytes; g_autoptr
  // releases it on every return.
  SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
  g_autoptr(GBytes) body = soup_message_body_flatten(soup_server_message_get_request_body(msg));
  SoupMultipart* multipart = soup_multipart_new_from_message(headers, body);
  // A body that libsoup cannot parse as multipart gives null here, which the caller turns into a
  // 400.
  if (!multipart) return false;
  for (int i = 0; i < soup_multipart_get_length(multipart); ++i) {
    SoupMessageHeaders* part_headers = nullptr;
    GBytes* part_body = nullptr;
    // A part that cannot be fetched is skipped rather than failing the whole body.
    if (!soup_multipart_get_part(multipart, i, &part_headers, &part_body)) continue;
    UploadedFile file;
    GHashTable* params = nullptr;
    // Disposition parameters are optional; a part without them keeps UploadedFile's defaults for
    // field and filename.
    if (soup_message_headers_get_content_disposition(part_headers, nullptr, &params)) {
      if (const char* name = static_cast<const char*>(g_hash_table_lookup(params, "name")))
        file.field = name;
      if (const char* filename =
              static_cast<const char*>(g_hash_table_lookup(params, "filename"))) {
        file.filename = filename;
      }
      g_hash_table_destroy(params);
    }
    if (const char* type = soup_message_headers_get_content_type(part_headers, nullptr))
      file.content_type = type;
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(part_body, &size));
    // A part with no data can give a null pointer with size 0; the empty literal keeps assign from
    // reading through null.
    file.data.assign(data ? data : "", size);
    files->push_back(std::move(file));
  }
  soup_multipart_free(multipart);
  return true;
}

void handle_cb(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query,
               gpointer user_data) {
  auto* endpoint = static_cast<Endpoint*>(user_data);
  // Taken before any work, so the logged time covers routing, the App handler and sending or
  // starting the stream.
  auto started = std::chrono::steady_clock::now();
  const ServeOptions& options = *endpoint->options;
  SoupMessageHeaders* request_headers = soup_server_message_get_request_headers(msg);
  SoupMessageHeaders* response_headers = soup_server_message_get_response_headers(msg);
  const char* method = soup_server_message_get_method(msg);
  const char* origin = soup_message_headers_get_one(request_headers, "Origin");
  bool allowed_origin = origin_allowed(options, origin);
  // CORS headers go on every answer to an allowed origin, errors included; Vary tells caches the
  // answer depends on Origin.
  if (allowed_origin) {
    soup_message_headers_replace(response_headers, "Access-Control-Allow-Origin", origin);
    soup_message_headers_append(response_headers, "Vary", "Origin");
  }

  Response response;
  std::string local_path = path;
  // Preflights are answered here and never reach the App or the base-path check.
  if (std::string(method) == "OPTIONS") {
    if (!allowed_origin) {
      response = Response::error(403, "Origin is not allowed");
    } else {
      soup_message_headers_replace(response_headers, "Access-Control-Allow-Methods",
                                   "GET, POST, PUT, PATCH, DELETE, OPTIONS");
      soup_message_headers_replace(response_headers, "Access-Control-Allow-Headers",
                                   "Authorization, Content-Type");
      // Lets a browser reuse this preflight answer for 600 seconds.
      soup_message_headers_replace(response_headers, "Access-Control-Max-Age", "600");
      response = Response::no_content();
    }
  } else {
    bool routable = true;
    if (endpoint->backend) {
      const std::string& base = options.base_path;
      // With base /agentic: /agentic/jobs becomes /jobs and /agentic becomes the empty path.
      // /agenticx fails the '/' boundary check and gets a 404.
      if (local_path.compare(0, base.size(), base) == 0 &&
          (local_path.size() == base.size() || local_path[base.size()] == '/')) {
        local_path = local_path.substr(base.size());
      } else {
        routable = false;
        response = Response::error(404, "Not found: the service lives under " + base);
      }
    }
    if (routable) {
      Request request;
      request.method = method;
      request.path = local_path;
      // query is null when the URL has none; a key given without a value maps to an empty string.
      if (query) {
        GHashTableIter iter;
        gpointer key, value;
        g_hash_table_iter_init(&iter, query);
        while (g_hash_table_iter_next(&iter, &key, &value)) {
          request.query[static_cast<const char*>(key)] =
              value ? static_cast<const char*>(value) : "";
        }
      }
      SoupMessageHeadersIter hiter;
      const char *name, *value;
      soup_message_headers_iter_init(&hiter, request_headers);
      // Names are lower-cased so handlers can look headers up in one case; when a header repeats,
      // the value seen last overwrites the earlier ones.
      while (soup_message_headers_iter_next(&hiter, &name, &value)) {
        g_autofree char* lower = g_ascii_strdown(name, -1);
        request.headers[lower] = value;
      }
      SoupMessageBody* body = soup_server_message_get_request_body(msg);
      if (body && body->length > 0)
        request.body.assign(body->data, static_cast<size_t>(body->length));
      const char* content_type = soup_message_headers_get_content_type(request_headers, nullptr);
      bool bad_multipart = false;
      // libsoup returns the media type without its parameters, so only multipart/form-data fills
      // files. For any other type files stays unset, which lets a handler tell no upload from an
      // upload with zero parts.
      if (content_type && g_ascii_strcasecmp(content_type, "multipart/form-data") == 0) {
        request.files.emplace();
        bad_multipart = !read_multipart(msg, &*request.files);
      }
      // A malformed multipart body is answered with 400 before either App handler sees the
      // request.
      response = bad_multipart       ? Response::error(400, "Malformed multipart/form-data body")
                 : endpoint->backend ? endpoint->app->handle_backend(request)
                                     : endpoint->app->handle_collector(request);
    }
  }
  // A response that carries a stream is handed to start_event_stream, and the JSON body is not
  // sent.
  if (response.stream) {
    start_event_stream(msg, response.stream);
  } else {
    send_json(msg, response);
  }
  auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now() - started)
                     .count();
  // Access log without query strings or headers, so no token or personal text is written.
  if (g_getenv("QF_DEVSTACK_QUIET") == nullptr) {
    // Logs the original path, before base-path stripping. Microseconds are printed as milliseconds
    // with one decimal, e.g. 1534 µs prints 1.5ms.
    std::fprintf(stderr, "%s %s %s %d %.1fms\n", endpoint->backend ? "backend" : "collector",
                 method, path, response.status, static_cast<double>(elapsed) / 1000.0);
  }
}

// Returning G_SOURCE_REMOVE detaches the signal source, so the first signal quits the loop and
// later ones find no handler here.
gboolean quit_cb(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

Result<SoupServer*> listen(int port, Endpoint* endpoint) {
  SoupServer* server = soup_server_new("server-header", "quorix-devstack", nullptr);
  // A null path registers the handler for every path on this server.
  soup_server_add_handler(server, nullptr, handle_cb, endpoint, nullptr);
  g_autoptr(GError) error = nullptr;
  // Loopback only: the devstack is never reachable from other machines. The socket is made
  // here for its backlog: the default of 10 drops the connections of a burst of streams
  // beyond it, which then wait a second for the SYN to be resent.
  g_autoptr(GSocket) socket =
      g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, &error);
  // If the socket cannot be created, listening starts false and error already holds the reason.
  bool listening = socket != nullptr;
  if (listening) {
    g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
    g_autoptr(GSocketAddress) address =
        g_inet_socket_address_new(loopback, static_cast<guint16>(port));
    g_socket_set_listen_backlog(socket, 128);
    // The steps chain with &&, so the first failure stops the rest and leaves its GError for the
    // message. TRUE allows address reuse, so a restart can rebind a port that is still in
    // TIME_WAIT.
    listening =
        g_socket_bind(socket, address, TRUE, &error) && g_socket_listen(socket, &error) &&
        soup_server_listen_socket(server, socket, static_cast<SoupServerListenOptions>(0), &error);
  }
  if (!listening) {
    std::string message = error ? error->message : "unknown error";
    // Dropped on failure; on success the caller takes over this reference.
    g_object_unref(server);
    return Error{1, "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + message};
  }
  return server;
}

}  // namespace

Result<bool> serve(App& app, const ServeOptions& options) {
  // The Endpoints live in this frame, which outlasts the main loop, so the pointers given to
  // libsoup stay valid while requests run.
  Endpoint backend{&app, &options, true};
  Endpoint collector{&app, &options, false};
  auto backend_server = listen(options.backend_port, &backend);
  if (!backend_server) return backend_server.error();
  g_autoptr(SoupServer) backend_owner = *backend_server;
  auto collector_server = listen(options.collector_port, &collector);
  // If the collector port fails, backend_owner's g_autoptr frees the backend server on return, so
  // no port is left bound.
  if (!collector_server) return collector_server.error();
  g_autoptr(SoupServer) collector_owner = *collector_server;

  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  // Either signal quits the loop. serve then returns true and the autoptrs free the loop and both
  // servers.
  g_unix_signal_add(SIGINT, quit_cb, loop);
  g_unix_signal_add(SIGTERM, quit_cb, loop);
  std::fprintf(stderr,
               "devstack: backend on http://127.0.0.1:%d%s, collector on http://127.0.0.1:%d\n",
               options.backend_port, options.base_path.c_str(), options.collector_port);
  g_main_loop_run(loop);
  std::fprintf(stderr, "devstack: stopping\n");
  return true;
}

}  // namespace qf
