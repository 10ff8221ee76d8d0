/*
 * Builds the JSON messages a speech session sends to its client, and reads the one kind of control
 * message a client may send in place of audio. session_event and result_message wrap a payload
 * with the session code and a Status. parse_control checks a text frame one field at a time and
 * returns the first problem it finds. apply_control then lays the fields that were present over an
 * existing Pacing.
 */
#include "speech/speech_messages.h"

namespace qf::speech {

using nlohmann::json;

json session_event(const std::string& session_code, const std::string& type,
                   const std::string& value, int status) {
  // The outer Type is always "meta" for events, and the event's own type and value are nested
  // under Event, so a client tells events from results by the outer Type.
  return {{"Status", status},
          {"Type", "meta"},
          {"Event", {{"Type", type}, {"Value", value}}},
          {"SessionCode", session_code}};
}

json result_message(const std::string& session_code, const RecognizerOutput& output) {
  using Kind = RecognizerOutput::Kind;
  // A command also counts as final: Final is false only for Partial, and Action repeats the text
  // only for a command, otherwise it is empty.
  bool command = output.kind == Kind::Command;
  json result = {{"Final", output.kind != Kind::Partial},
                 {"Transcript", output.text},
                 {"IsCommand", command},
                 {"Action", command ? output.text : ""}};
  // Results always carry Status 0 and outer Type "None", which separates them from session events.
  return {{"Status", 0}, {"Type", "None"}, {"Result", result}, {"SessionCode", session_code}};
}

namespace {

// Durations from a client: positive and at most an hour of audio.
std::optional<std::string> read_ms(const json& object, const char* key,
                                   std::optional<double>* out) {
  if (!object.contains(key)) return std::nullopt;
  const json& value = object[key];
  // Zero and negative values fail, while 3600000 itself passes; a quoted number such as "500" is
  // not a JSON number and is refused, not converted.
  if (!value.is_number() || value.get<double>() <= 0 || value.get<double>() > 3600000) {
    return std::string(key) + " must be a number of milliseconds between 0 and 3600000";
  }
  *out = value.get<double>();
  return std::nullopt;
}

}  // namespace

ControlParse parse_control(const std::string& text) {
  // With exceptions off, invalid JSON gives a discarded value, so a garbled or binary frame is
  // reported as an audio problem (is_control false) instead of throwing.
  json object = json::parse(text, nullptr, false);
  if (object.is_discarded() || !object.is_object() || !object.contains("Control")) {
    return {false, std::nullopt, "text message where audio was expected"};
  }
  // Any Control value other than the string "configure", including a number or null, is reported
  // as a control problem.
  if (object["Control"] != "configure") {
    return {true, std::nullopt, "unknown control (only \"configure\" is understood)"};
  }
  ControlMessage message;
  if (object.contains("Script")) {
    // A Script that tokenize_script splits into no words, such as one of only spaces, is refused,
    // as is a non-string Script.
    if (!object["Script"].is_string() || tokenize_script(object["Script"]).empty()) {
      return {true, std::nullopt, "Script must be a text with at least one word"};
    }
    message.script = object["Script"].get<std::string>();
  }
  // The three durations are checked in this order and the first bad one ends the parse, so a
  // message with a bad IdleMs and a bad WordMs reports only IdleMs, and fields already read are
  // dropped along with the message.
  for (auto [key, field] :
       {std::pair{"IdleMs", &message.idle_ms}, std::pair{"WordMs", &message.word_ms},
        std::pair{"FinalSilenceMs", &message.final_silence_ms}}) {
    if (auto problem = read_ms(object, key, field)) return {true, std::nullopt, *problem};
  }
  return {true, message, ""};
}

// Pacing is taken by value and the copy returned, so every field absent from the control keeps the
// caller's value.
Pacing apply_control(Pacing pacing, const ControlMessage& control) {
  if (control.idle_ms) pacing.idle_ms = *control.idle_ms;
  if (control.word_ms) pacing.word_ms = *control.word_ms;
  if (control.final_silence_ms) pacing.final_silence_ms = *control.final_silence_ms;
  return pacing;
}

}  // namespace qf::speech
