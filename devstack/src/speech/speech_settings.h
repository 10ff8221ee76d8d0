// Settings of qf-speech from flags, then environment variables, then defaults.
#pragma once

#include <string>

#include "core/result.h"
#include "speech/scripted_recognizer.h"
#include "speech/speech_request.h"

namespace qf::speech {

struct SpeechSettings {
  int port = 8020;
  std::string script_path;  // empty: the built-in dictation
  Credentials credentials;  // the local demo credentials unless configured
  Pacing pacing;
  double threshold_dbfs = -40;  // a frame at or above this RMS level carries speech
  // A new session takes the script up where the previous session left it, instead of from its
  // first word: a client's successive dictations get successive parts of one script.
  bool continue_script = false;
};

// The made-up credentials the local service accepts by default.
Credentials demo_credentials();

// Flags: --port, --script, --account-code, --access-key, --lm-id, --idle-ms, --word-ms,
// --final-silence-ms, --threshold-dbfs, --continue-script (0 or 1). Environment: QF_DEVSTACK_SPEECH_PORT, QF_SPEECH_SCRIPT,
// QF_SPEECH_ACCOUNT_CODE, QF_SPEECH_ACCESS_KEY, QF_SPEECH_LM_ID, QF_SPEECH_IDLE_MS,
// QF_SPEECH_WORD_MS, QF_SPEECH_FINAL_SILENCE_MS, QF_SPEECH_THRESHOLD_DBFS,
// QF_SPEECH_CONTINUE_SCRIPT.
Result<SpeechSettings> read_speech_settings(int argc, char** argv);

}  // namespace qf::speech
