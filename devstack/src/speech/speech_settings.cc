/*
 * Assembles the speech service's settings from environment variables and command-line flags, on
 * top of the defaults in SpeechSettings. Both sources are first gathered into one map keyed by
 * flag name, with flags overwriting environment values. Only then is that map validated, so each
 * setting goes through one check whatever its source. Any bad value ends the read with an Error
 * carrying code 2.
 */
#include "speech/speech_settings.h"

#include <cstdlib>
#include <map>

#include "core/pagination.h"

namespace qf::speech {

Credentials demo_credentials() {
  return {"6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14", "c47e09b2d85a4f13a6e8b0d9f2c71e35", "210117342"};
}

namespace {

Result<double> read_number(const std::string& name, const std::string& text, double low,
                           double high) {
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // strtod must consume the whole text and the result must lie in [low, high]; the negated
  // comparison also rejects NaN. For example "12ms" stops at 'm' and fails, while "1e3" passes as
  // 1000.
  if (text.empty() || *end != '\0' || !(value >= low && value <= high)) {
    return Error{
        2, name + " must be a number from " + std::to_string(low) + " to " + std::to_string(high)};
  }
  return value;
}

}  // namespace

Result<SpeechSettings> read_speech_settings(int argc, char** argv) {
  static const std::map<std::string, std::string> ENV = {
      {"port", "QF_DEVSTACK_SPEECH_PORT"},
      {"script", "QF_SPEECH_SCRIPT"},
      {"account-code", "QF_SPEECH_ACCOUNT_CODE"},
      {"access-key", "QF_SPEECH_ACCESS_KEY"},
      {"lm-id", "QF_SPEECH_LM_ID"},
      {"idle-ms", "QF_SPEECH_IDLE_MS"},
      {"word-ms", "QF_SPEECH_WORD_MS"},
      {"final-silence-ms", "QF_SPEECH_FINAL_SILENCE_MS"},
      {"threshold-dbfs", "QF_SPEECH_THRESHOLD_DBFS"},
      {"continue-script", "QF_SPEECH_CONTINUE_SCRIPT"}};
  std::map<std::string, std::string> values;
  for (const auto& [flag, env] : ENV) {
    // An environment variable set to an empty string counts as unset.
    if (const char* v = std::getenv(env.c_str()); v && *v) values[flag] = v;
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Accepts "--key=value" or "--key value"; any argument not starting with "--" is refused.
    if (arg.rfind("--", 0) != 0) return Error{2, "unexpected argument " + arg};
    std::string key = arg.substr(2), value;
    if (size_t eq = key.find('='); eq != std::string::npos) {
      value = key.substr(eq + 1);
      key = key.substr(0, eq);
    } else if (i + 1 < argc) {
      // In the two-argument form the next argv entry is taken as the value, even when it starts
      // with "--".
      value = argv[++i];
    } else {
      return Error{2, "missing value for --" + key};
    }
    // The flag names are the keys of ENV, so a flag is known exactly when it also has an
    // environment variable.
    if (!ENV.count(key)) return Error{2, "unknown flag --" + key};
    values[key] = value;
  }

  SpeechSettings s;
  // Starting from the demo credentials lets each credential field be overridden on its own.
  s.credentials = demo_credentials();
  if (values.count("port")) {
    auto port = parse_int(values["port"]);
    if (!port || *port < 1 || *port > 65535) return Error{2, "port must be a port number"};
    s.port = static_cast<int>(*port);
  }
  if (values.count("script")) s.script_path = values["script"];
  if (values.count("continue-script")) {
    const std::string& v = values["continue-script"];
    // Only the exact texts "0" and "1" are accepted; "true" or "yes" fail.
    if (v != "0" && v != "1") return Error{2, "continue-script must be 0 or 1"};
    s.continue_script = v == "1";
  }
  if (values.count("account-code")) s.credentials.account_code = values["account-code"];
  if (values.count("access-key")) s.credentials.access_key = values["access-key"];
  if (values.count("lm-id")) s.credentials.lm_id = values["lm-id"];
  // A configured value the clients could never send would lock every session out.
  if (auto field = malformed_credential(s.credentials)) {
    return Error{2, "the configured " + *field + " is not well formed"};
  }
  struct NumberSetting {
    const char* key;
    double* target;
    double low, high;
  };
  // Ranges per setting: idle and final silence up to an hour in milliseconds, a word up to a
  // minute, and the threshold from -120 to 0 dBFS. A failing value returns read_number's error,
  // which names the setting and its range.
  for (const NumberSetting& n :
       {NumberSetting{"idle-ms", &s.pacing.idle_ms, 1, 3600000},
        NumberSetting{"word-ms", &s.pacing.word_ms, 1, 60000},
        NumberSetting{"final-silence-ms", &s.pacing.final_silence_ms, 1, 3600000},
        NumberSetting{"threshold-dbfs", &s.threshold_dbfs, -120, 0}}) {
    if (!values.count(n.key)) continue;
    auto value = read_number(n.key, values[n.key], n.low, n.high);
    if (!value) return value.error();
    *n.target = *value;
  }
  return s;
}

}  // namespace qf::speech
