// The scripted recogniser: it understands nothing; it releases the words of a prepared dictation
// as fast as the client sends audio that carries speech energy, so that a client's whole path
// (capture, frames, partial and final results, muting, idle sessions) runs on real audio.
#pragma once

#include <string>
#include <vector>

namespace qf::speech {

// One word of a script, or a voice command written in brackets ("[stopmic]").
struct ScriptToken {
  std::string text;
  bool command = false;
};

// Splits a dictation into tokens at white space; "[name]" (letters, digits, '_') is a command.
std::vector<ScriptToken> tokenize_script(const std::string& text);

// How audio turns into results. All durations are audio time, not wall time, so a client may
// send faster than real time and still get the same results.
struct Pacing {
  double word_ms = 300;           // speech audio that releases one word
  double final_silence_ms = 700;  // silence after speech that makes the pending words final
  double idle_ms = 30000;         // silence (since the start or the last speech) that ends it
};

struct RecognizerOutput {
  enum class Kind { Partial, Final, Command, IdleStop };
  Kind kind;
  std::string text;  // partial: the pending words; final: the chunk; command: its name
};

class ScriptedRecognizer {
 public:
  ScriptedRecognizer(std::vector<ScriptToken> script, Pacing pacing);

  // Takes one frame's duration and whether it carried speech energy; returns what it released.
  // After the idle stop nothing more is released.
  std::vector<RecognizerOutput> feed(double ms, bool speech);

  // Replaces the script (and restarts it from its first word); pending words are dropped.
  void set_script(std::vector<ScriptToken> script);
  void set_pacing(Pacing pacing) { pacing_ = pacing; }
  // The script position: the index of the next token to be released. `start_at` moves it (taken
  // modulo the script's length) and is meant for a fresh recogniser.
  size_t position() const { return next_; }
  void start_at(size_t index) { next_ = script_.empty() ? 0 : index % script_.size(); }
  const Pacing& pacing() const { return pacing_; }
  bool stopped() const { return stopped_; }

 private:
  void release(std::vector<RecognizerOutput>* out);
  void finish_pending(std::vector<RecognizerOutput>* out);

  std::vector<ScriptToken> script_;
  Pacing pacing_;
  size_t next_ = 0;
  std::vector<std::string> pending_;
  double speech_ms_ = 0;
  double silence_ms_ = 0;
  bool stopped_ = false;
};

// A dictation of a CT abdomen used when no script is configured.
const std::string& builtin_dictation();

}  // namespace qf::speech
