/*
 * Splits a dictation into tokens and releases them as recogniser outputs, driven by audio time.
 * feed accumulates speech milliseconds and releases one token per word_ms. Released words gather
 * into partials until a closing punctuation mark, a command or enough silence makes them final.
 * After idle_ms of silence the recogniser stops for good. Between frames it keeps the next token
 * index, the pending words and the speech and silence counters.
 */
#include "speech/scripted_recognizer.h"

#include <cctype>

namespace qf::speech {

namespace {

bool is_command(const std::string& word) {
  // At least one character must sit between the brackets, so "[]" stays an ordinary word.
  if (word.size() < 3 || word.front() != '[' || word.back() != ']') return false;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    auto c = static_cast<unsigned char>(word[i]);
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

// A word that closes a sentence or a heading ends the utterance, as a pause would.
bool ends_utterance(const std::string& word) {
  // The word is never empty here, because tokenize_script emits only non-empty words.
  char last = word.back();
  return last == '.' || last == '?' || last == '!' || last == ':';
}

std::string join(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

}  // namespace

std::vector<ScriptToken> tokenize_script(const std::string& text) {
  std::vector<ScriptToken> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    size_t start = i;
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    // Reached only when white space runs to the end of the text.
    if (i == start) continue;
    std::string word = text.substr(start, i - start);
    if (is_command(word)) {
      out.push_back({word.substr(1, word.size() - 2), true});
    } else {
      out.push_back({word, false});
    }
  }
  return out;
}

ScriptedRecognizer::ScriptedRecognizer(std::vector<ScriptToken> script, Pacing pacing)
    : script_(std::move(script)), pacing_(pacing) {}

void ScriptedRecognizer::set_script(std::vector<ScriptToken> script) {
  script_ = std::move(script);
  next_ = 0;
  pending_.clear();
  speech_ms_ = 0;
}

std::vector<RecognizerOutput> ScriptedRecognizer::feed(double ms, bool speech) {
  std::vector<RecognizerOutput> out;
  if (stopped_) return out;
  if (speech) {
    silence_ms_ = 0;
    speech_ms_ += ms;
    // Leftover speech time carries over. With word_ms 300, 100 ms frames release a word on every
    // third frame, and a 700 ms burst releases two words and keeps 100 ms.
    while (speech_ms_ >= pacing_.word_ms && !script_.empty()) {
      speech_ms_ -= pacing_.word_ms;
      release(&out);
    }
    return out;
  }
  silence_ms_ += ms;
  // Both thresholds are checked on every silent frame, and silence_ms_ resets only on speech.
  // Pending words therefore become final once, and the idle stop follows if the silence continues.
  if (silence_ms_ >= pacing_.final_silence_ms) finish_pending(&out);
  if (silence_ms_ >= pacing_.idle_ms) {
    finish_pending(&out);
    out.push_back({RecognizerOutput::Kind::IdleStop, ""});
    stopped_ = true;
  }
  return out;
}

void ScriptedRecognizer::release(std::vector<RecognizerOutput>* out) {
  const ScriptToken& token = script_[next_];
  // A long dictation starts the script again rather than going quiet.
  next_ = (next_ + 1) % script_.size();
  if (token.command) {
    // The words before a command are made final first, so a command never falls inside an
    // utterance.
    finish_pending(out);
    out->push_back({RecognizerOutput::Kind::Command, token.text});
    return;
  }
  pending_.push_back(token.text);
  // Each word emits a partial of all the pending words so far: "No", then "No free", then "No free
  // fluid".
  out->push_back({RecognizerOutput::Kind::Partial, join(pending_)});
  if (ends_utterance(token.text)) finish_pending(out);
}

void ScriptedRecognizer::finish_pending(std::vector<RecognizerOutput>* out) {
  if (pending_.empty()) return;
  out->push_back({RecognizerOutput::Kind::Final, join(pending_)});
  pending_.clear();
}

// A function-local static, built once on the first call; the returned reference stays valid for
// the rest of the program.
const std::string& builtin_dictation() {
  static const std::string TEXT =
      "CT abdomen and pelvis with intravenous contrast. "
      "Clinical history: right upper quadrant pain for two weeks. "
      "Findings: the liver measures 16.2 cm in craniocaudal length and contains a 1.4 cm "
      "well-defined hypodense lesion in segment 7, likely a simple cyst. "
      "No intrahepatic biliary dilatation. "
      "The gallbladder is distended with a 9 mm calculus impacted at the neck. "
      "The spleen, pancreas and adrenal glands are unremarkable. "
      "Mild hydronephrosis of the left kidney without an obstructing calculus; the right kidney "
      "is normal. "
      "No free fluid or free air. No enlarged abdominal or pelvic lymph nodes. "
      "Impression: cholelithiasis with a calculus at the gallbladder neck, no pericholecystic "
      "fluid. Mild left hydronephrosis. Probable simple hepatic cyst.";
  return TEXT;
}

}  // namespace qf::speech
