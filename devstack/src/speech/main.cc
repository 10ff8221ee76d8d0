// qf-speech: the local stand-in for the speech vendor's streaming service. It recognises no
// speech: it replays a prepared dictation at the pace of the speech energy in the audio it gets.
#include <glib-unix.h>
#include <libsoup/soup.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "speech/pcm.h"
#include "speech/scripted_recognizer.h"
#include "speech/speech_messages.h"
#include "speech/speech_request.h"
#include "speech/speech_settings.h"

namespace {

using qf::speech::RecognizerOutput;

// Only WebSocket upgrades on this path reach websocket_cb; every other request falls to health_cb.
constexpr const char* SPEECH_PATH = "/v2/speechapi";
// A client sends a frame every 100 ms (3200 bytes); a second of audio is the most one frame may
// hold. Larger frames, up to the transport limit below, get an error event and are dropped.
constexpr size_t MAX_FRAME_BYTES = 32000;
// libsoup's limit on one incoming message (1 MiB). Messages above it are stopped by libsoup before
// message_cb. Frames between MAX_FRAME_BYTES and this limit still arrive and get an error event.
constexpr guint64 MAX_MESSAGE_BYTES = 1 << 20;

// Process-wide state shared by every session; it lives in main's frame for the whole life of the
// main loop.
struct Service {
  qf::speech::SpeechSettings settings;
  std::vector<qf::speech::ScriptToken> script;
  std::string script_name;
  // Where the last session left the script (used when sessions continue it).
  size_t script_position = 0;
};

// One WebSocket session; owns its reference to the connection and is freed when it closes.
struct Session {
  // The recogniser gets its own copy of the script, so a session that replaces its script changes
  // no other session.
  Session(Service& service, SoupWebsocketConnection* conn)
      : connection(conn, g_object_unref),
        recognizer(service.script, service.settings.pacing),
        threshold_dbfs(service.settings.threshold_dbfs),
        service(service) {
    // With continue_script, a new session resumes at the token where the previous session stopped;
    // start_at wraps the index modulo the script length.
    if (service.settings.continue_script) recognizer.start_at(service.script_position);
    // A random UUID names the session in every event and log line it produces.
    g_autofree char* uuid = g_uuid_string_random();
    code = uuid;
  }

  // The deleter drops the reference adopted in websocket_cb when the Session is deleted in
  // closed_cb.
  std::unique_ptr<SoupWebsocketConnection, decltype(&g_object_unref)> connection;
  qf::speech::ScriptedRecognizer recognizer;
  double threshold_dbfs;
  // Refers to main's Service, which outlives every session.
  Service& service;
  std::string code;
};

bool is_open(Session* session) {
  return soup_websocket_connection_get_state(session->connection.get()) ==
         SOUP_WEBSOCKET_STATE_OPEN;
}

void send(Session* session, const nlohmann::json& message) {
  // Anything sent once the connection is closing or closed is dropped without notice.
  if (!is_open(session)) return;
  soup_websocket_connection_send_text(session->connection.get(), message.dump().c_str());
}

void send_error(Session* session, const char* event, const std::string& detail) {
  // Every error event carries code 400; only the credentials event uses 401.
  send(session, qf::speech::session_event(session->code, event, detail, 400));
}

void handle_text(Session* session, const std::string& text) {
  auto control = qf::speech::parse_control(text);
  // Text that parse_control does not take as control is reported as an invalid audio frame rather
  // than as invalid control.
  if (!control.message) {
    send_error(session,
               control.is_control ? qf::speech::INVALID_CONTROL : qf::speech::INVALID_AUDIO_FRAME,
               control.problem);
    return;
  }
  // A new script restarts this session's recogniser from its first word and drops any pending
  // words.
  if (control.message->script) {
    session->recognizer.set_script(qf::speech::tokenize_script(*control.message->script));
  }
  // The new pacing is built from the session's current pacing, not from the service settings, so
  // each control message builds on the ones before it.
  session->recognizer.set_pacing(
      qf::speech::apply_control(session->recognizer.pacing(), *control.message));
}

void handle_audio(Session* session, GBytes* bytes) {
  gsize size = 0;
  auto* data = static_cast<const uint8_t*>(g_bytes_get_data(bytes, &size));
  // Empty, odd-length or oversized frames get an error event and are not fed, so they neither
  // release words nor count as silence.
  if (auto problem = qf::speech::frame_problem(size, MAX_FRAME_BYTES)) {
    send_error(session, qf::speech::INVALID_AUDIO_FRAME, *problem);
    return;
  }
  // With threshold_dbfs at -40, a frame at -32 dBFS counts as speech; one at -55 dBFS, or digital
  // silence at -inf, counts as silence.
  bool speech = qf::speech::level_dbfs(data, size) >= session->threshold_dbfs;
  // A 3200-byte frame counts as 100 ms whatever its arrival time, so a client that sends faster
  // than real time gets the same results.
  std::vector<RecognizerOutput> outputs = session->recognizer.feed(qf::speech::frame_ms(size), speech);
  if (session->service.settings.continue_script) {
    // Saved after every fed frame, so a session that closes at any moment leaves the right
    // starting point for the next one.
    session->service.script_position = session->recognizer.position();
  }
  for (const RecognizerOutput& output : outputs) {
    // The idle stop is always the last output feed returns. The session sends the stop event, logs
    // it and closes the connection.
    if (output.kind == RecognizerOutput::Kind::IdleStop) {
      send(session, qf::speech::session_event(session->code, qf::speech::NO_DICTATION_STOP_MIC,
                                              "no dictation"));
      std::fprintf(stderr, "qf-speech: session %s ended: no dictation\n", session->code.c_str());
      soup_websocket_connection_close(session->connection.get(), SOUP_WEBSOCKET_CLOSE_NORMAL,
                                      "no dictation");
      return;
    }
    send(session, qf::speech::result_message(session->code, output));
  }
}

void message_cb(SoupWebsocketConnection*, gint type, GBytes* message, gpointer data) {
  auto* session = static_cast<Session*>(data);
  // Stops messages that arrive after the close has begun or after the idle stop from reaching the
  // recogniser.
  if (!is_open(session) || session->recognizer.stopped()) return;
  if (type == SOUP_WEBSOCKET_DATA_TEXT) {
    gsize size = 0;
    const char* text = static_cast<const char*>(g_bytes_get_data(message, &size));
    handle_text(session, std::string(text ? text : "", size));
  } else {
    handle_audio(session, message);
  }
}

void closed_cb(SoupWebsocketConnection* conn, gpointer data) {
  auto* session = static_cast<Session*>(data);
  // Handlers are disconnected before the delete so no later signal can reach the freed Session;
  // the delete also drops the session's connection reference.
  g_signal_handlers_disconnect_by_data(conn, session);
  delete session;
}

void websocket_cb(SoupServer*, SoupServerMessage* msg, const char*,
                  SoupWebsocketConnection* connection, gpointer data) {
  auto* service = static_cast<Service*>(data);
  // The session adopts this reference and drops it when the connection closes.
  auto* session =
      new Session(*service, static_cast<SoupWebsocketConnection*>(g_object_ref(connection)));
  soup_websocket_connection_set_max_incoming_payload_size(connection, MAX_MESSAGE_BYTES);
  // Connected before the request is checked, so a refused session is still freed by closed_cb once
  // its close completes.
  g_signal_connect(connection, "message", G_CALLBACK(message_cb), session);
  g_signal_connect(connection, "closed", G_CALLBACK(closed_cb), session);

  // The query carries the access key: it is read here and never written to the log.
  const char* query = g_uri_get_query(soup_server_message_get_uri(msg));
  // The session exists before validation, so its code appears in the refusal log line and the
  // refusal event.
  auto [request, problem] =
      qf::speech::read_session_request(query ? query : "", service->settings.credentials);
  if (!request) {
    std::fprintf(stderr, "qf-speech: session %s refused: %s\n", session->code.c_str(),
                 problem.detail.c_str());
    // Bad credentials get a 401 event and any other problem a 400 error; both then close with a
    // policy-violation code.
    if (problem.auth) {
      send(session, qf::speech::session_event(session->code, qf::speech::INVALID_AUTH_CREDENTIALS,
                                              "invalid credentials", 401));
    } else {
      send_error(session, qf::speech::INVALID_REQUEST, problem.detail);
    }
    soup_websocket_connection_close(connection, SOUP_WEBSOCKET_CLOSE_POLICY_VIOLATION,
                                    problem.auth ? "invalid credentials" : "invalid request");
    return;
  }
  std::fprintf(stderr, "qf-speech: session %s opened\n", session->code.c_str());
  send(session, qf::speech::session_event(session->code, qf::speech::SESSION_CREATED, "On"));
}

// Plain HTTP handler: only /health answers, with a fixed JSON body; every other path gets 404.
void health_cb(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*, gpointer) {
  if (g_strcmp0(path, "/health") != 0) {
    soup_server_message_set_status(msg, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  static const char BODY[] = "{\"status\":\"ok\",\"service\":\"speech\"}";
  soup_server_message_set_status(msg, SOUP_STATUS_OK, nullptr);
  // sizeof BODY - 1 leaves out the terminating NUL. SOUP_MEMORY_STATIC avoids a copy because BODY
  // has static storage.
  soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_STATIC, BODY,
                                   sizeof BODY - 1);
}

gboolean quit_cb(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

}  // namespace

// Exits with 2 for settings or script problems, 1 when the port cannot be bound, and 0 after
// SIGINT or SIGTERM.
int main(int argc, char** argv) {
  auto settings = qf::speech::read_speech_settings(argc, argv);
  if (!settings) {
    std::fprintf(stderr, "qf-speech: %s\n", settings.error().detail.c_str());
    return 2;
  }
  Service service;
  service.settings = *settings;
  std::string text = qf::speech::builtin_dictation();
  service.script_name = "the built-in CT abdomen dictation";
  // A configured script file replaces the built-in dictation, and its path becomes the name shown
  // in messages.
  if (!settings->script_path.empty()) {
    std::ifstream file(settings->script_path);
    std::stringstream content;
    content << file.rdbuf();
    // Checked after the read, so a file that cannot be opened ends here with exit code 2.
    if (!file) {
      std::fprintf(stderr, "qf-speech: cannot read the script %s\n", settings->script_path.c_str());
      return 2;
    }
    text = content.str();
    service.script_name = settings->script_path;
  }
  service.script = qf::speech::tokenize_script(text);
  // A script of only white space yields no tokens; it is refused so sessions never start with
  // nothing to release.
  if (service.script.empty()) {
    std::fprintf(stderr, "qf-speech: the script %s has no words\n", service.script_name.c_str());
    return 2;
  }

  g_autoptr(SoupServer) server = soup_server_new("server-header", "quorix-speech", nullptr);
  soup_server_add_handler(server, nullptr, health_cb, nullptr, nullptr);
  // &service points into main's frame, which outlives the main loop and so every session.
  soup_server_add_websocket_handler(server, SPEECH_PATH, nullptr, nullptr, websocket_cb, &service,
                                    nullptr);
  g_autoptr(GError) error = nullptr;
  // Loopback only: the devstack is never reachable from other machines.
  if (!soup_server_listen_local(server, static_cast<guint>(settings->port),
                                SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "qf-speech: cannot listen on 127.0.0.1:%d: %s\n", settings->port,
                 error ? error->message : "unknown error");
    return 1;
  }
  g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
  g_unix_signal_add(SIGINT, quit_cb, loop);
  g_unix_signal_add(SIGTERM, quit_cb, loop);
  std::fprintf(stderr,
               "qf-speech: on ws://127.0.0.1:%d%s; recognises no speech: replays %s at the "
               "pace of the speech energy it receives\n",
               settings->port, SPEECH_PATH, service.script_name.c_str());
  // Blocks until SIGINT or SIGTERM; all sessions run as callbacks inside this loop.
  g_main_loop_run(loop);
  std::fprintf(stderr, "qf-speech: stopping\n");
  return 0;
}
