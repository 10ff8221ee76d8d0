/*
 * Streams a prepared list of events to an HTTP client as "data:" lines, writing one per GLib
 * timeout tick. start_event_stream sets the headers and creates a Runner that holds a reference to
 * the message. It connects the disconnected and finished handlers, schedules the first tick at
 * zero delay and pauses the message. Each tick checks that the peer is still there, runs the
 * event's storage step if it has one, writes the payload, unpauses, and schedules the next tick
 * after delay_ms. The last event, a storage failure or the test failure completes the body. The
 * finished handler frees the Runner and drops the reference.
 */
#include "server/event_stream.h"

#include <sys/socket.h>

#include <cerrno>

namespace qf {

namespace {

struct Runner {
  SoupServerMessage* msg = nullptr;  // holds a reference until "finished"
  std::shared_ptr<EventStream> stream;
  // The index of the next event to write; it stays below events.size() while the stream is not
  // complete.
  size_t next = 0;
  // 0 means no tick is pending. tick_cb clears it first because returning G_SOURCE_REMOVE destroys
  // its own source.
  guint timer = 0;
  bool gone = false;      // the client disconnected
  bool complete = false;  // the last chunk was written
};

// True when the client has closed its side. Checked before storage steps, since a paused
// message does not notice the close until the next write fails.
bool peer_gone(SoupServerMessage* msg) {
  GSocket* socket = soup_server_message_get_socket(msg);
  if (!socket) return true;
  char byte;
  // MSG_PEEK leaves any byte unread. 0 means an orderly close, EAGAIN/EWOULDBLOCK means open with
  // nothing waiting, and any other error counts as gone.
  ssize_t n = recv(g_socket_get_fd(socket), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

void write_line(Runner* runner, const nlohmann::json& payload) {
  // A blank line ends each server-sent event; SOUP_MEMORY_COPY lets the local string go out of
  // scope.
  std::string line = "data: " + payload.dump() + "\n\n";
  soup_message_body_append(soup_server_message_get_response_body(runner->msg), SOUP_MEMORY_COPY,
                           line.data(), line.size());
}

void finish_body(Runner* runner) {
  runner->complete = true;
  soup_message_body_complete(soup_server_message_get_response_body(runner->msg));
}

gboolean tick_cb(gpointer data) {
  auto* runner = static_cast<Runner*>(data);
  runner->timer = 0;
  if (runner->gone || runner->complete) return G_SOURCE_REMOVE;
  auto& events = runner->stream->events;
  StreamEvent& next = events[runner->next];
  // The error replaces the event at that index: with fail_after 2, events 0 and 1 go out, then
  // "test failure after 2 events" ends the stream.
  if (static_cast<int>(runner->next) == runner->stream->fail_after) {
    write_line(runner, {{"event", "error"},
                        {"message", "Report pipeline failed (test failure after " +
                                        std::to_string(runner->next) + " events)"},
                        {"data", nlohmann::json::object()}});
    finish_body(runner);
  } else {
    if (next.before) {
      // The connection is checked just before the storage step, so a departed client never
      // triggers a store.
      if (peer_gone(runner->msg)) {
        runner->gone = true;
        return G_SOURCE_REMOVE;
      }
      // A failure message ends the stream with an error and skips this event's payload.
      if (auto failure = next.before()) {
        write_line(runner, {{"event", "error"},
                            {"message", "Could not store the report: " + *failure},
                            {"data", nlohmann::json::object()}});
        finish_body(runner);
      }
    }
    if (!runner->complete) {
      write_line(runner, next.payload);
      // Completing the body right after the last event stops any further tick from being
      // scheduled.
      if (++runner->next == events.size()) finish_body(runner);
    }
  }
  // Writing pauses by itself when it runs out of chunks; the next chunk unpauses it.
  soup_server_message_unpause(runner->msg);
  if (!runner->complete)
    runner->timer = g_timeout_add(static_cast<guint>(runner->stream->delay_ms), tick_cb, runner);
  return G_SOURCE_REMOVE;
}

void disconnected_cb(SoupServerMessage*, gpointer data) {
  auto* runner = static_cast<Runner*>(data);
  runner->gone = true;
  if (runner->timer) {
    // Cancelling the pending tick keeps any later storage step from running after the client
    // leaves.
    g_source_remove(runner->timer);
    runner->timer = 0;
  }
}

void finished_cb(SoupServerMessage* msg, gpointer data) {
  auto* runner = static_cast<Runner*>(data);
  // Finishing before the last chunk counts as the client going away.
  if (!runner->complete) runner->gone = true;
  if (runner->timer) g_source_remove(runner->timer);
  // Disconnecting both handlers before the delete keeps signals from reaching the freed Runner.
  g_signal_handlers_disconnect_by_data(msg, runner);
  // Releases the reference taken in start_event_stream.
  g_object_unref(runner->msg);
  delete runner;
}

}  // namespace

void start_event_stream(SoupServerMessage* msg, std::shared_ptr<EventStream> stream) {
  soup_server_message_set_status(msg, 200, nullptr);
  SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
  soup_message_headers_set_encoding(headers, SOUP_ENCODING_CHUNKED);
  soup_message_headers_replace(headers, "Content-Type", "text/event-stream; charset=utf-8");
  soup_message_headers_replace(headers, "Cache-Control", "no-cache");
  // With no events, the body completes at once and no Runner is created.
  if (stream->events.empty()) {
    soup_message_body_complete(soup_server_message_get_response_body(msg));
    return;
  }
  auto* runner = new Runner;
  runner->msg = static_cast<SoupServerMessage*>(g_object_ref(msg));
  runner->stream = std::move(stream);
  g_signal_connect(msg, "disconnected", G_CALLBACK(disconnected_cb), runner);
  g_signal_connect(msg, "finished", G_CALLBACK(finished_cb), runner);
  // The first event goes out at once; the delay separates the following ones.
  runner->timer = g_timeout_add(0, tick_cb, runner);
  // Pausing makes libsoup wait for the chunks that the ticks append.
  soup_server_message_pause(msg);
}

}  // namespace qf
