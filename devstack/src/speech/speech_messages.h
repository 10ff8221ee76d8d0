// The JSON messages of a speech session, in both directions.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "speech/scripted_recognizer.h"

namespace qf::speech {

// Session event names the client knows.
inline constexpr const char* SESSION_CREATED = "SESSION_CREATED";
inline constexpr const char* NO_DICTATION_STOP_MIC = "NO_DICTATION_STOP_MIC";
inline constexpr const char* INVALID_AUTH_CREDENTIALS = "INVALID_AUTH_CREDENTIALS";
// Errors of this service: a request it cannot serve, a frame that is not audio, a control
// message it cannot apply. Each carries a non-zero Status.
inline constexpr const char* INVALID_REQUEST = "INVALID_REQUEST";
inline constexpr const char* INVALID_AUDIO_FRAME = "INVALID_AUDIO_FRAME";
inline constexpr const char* INVALID_CONTROL = "INVALID_CONTROL";

// {"Status", "Type": "meta", "Event": {"Type", "Value"}, "SessionCode"}.
nlohmann::json session_event(const std::string& session_code, const std::string& type,
                             const std::string& value, int status = 0);

// {"Status": 0, "Type": "None", "Result": {"Final", "Transcript", "IsCommand", "Action"},
//  "SessionCode"} for a partial, a final or a command released by the recogniser.
nlohmann::json result_message(const std::string& session_code, const RecognizerOutput& output);

// A test client's per-session settings: {"Control": "configure", "Script": text,
// "IdleMs": n, "WordMs": n, "FinalSilenceMs": n}, every field but "Control" optional.
struct ControlMessage {
  std::optional<std::string> script;
  std::optional<double> idle_ms;
  std::optional<double> word_ms;
  std::optional<double> final_silence_ms;
};

// The control message, or why the text is not one. `is_control` tells a JSON object that names a
// control (so its problem is a control problem) from any other text (an audio problem).
struct ControlParse {
  bool is_control = false;
  std::optional<ControlMessage> message;
  std::string problem;
};
ControlParse parse_control(const std::string& text);

// Applies a control message's pacing fields to a pacing.
Pacing apply_control(Pacing pacing, const ControlMessage& control);

}  // namespace qf::speech
