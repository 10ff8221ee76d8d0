/*
 * Checks the script tokenizer and the scripted recognizer, which turns fed audio frames into
 * partial, final, command and idle-stop outputs. Each recognizer test builds a recognizer from
 * `tokenize_script` and `PACE`, then feeds a frame pattern through `run`, which flattens each
 * `feed` result into short strings through `show`. Expectations are traced from the pacing: one
 * script word per 200 ms of speech, a final after 300 ms of silence, and an idle stop after 1000
 * ms without speech. The last tests cover `set_script` and `start_at`, which change where in the
 * script a recognizer reads next.
 */
#include "speech/scripted_recognizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qf::speech {
namespace {

using Kind = RecognizerOutput::Kind;

// Renders outputs as "P:text", "F:text", "C:name", "IDLE" for compact expectations.
std::vector<std::string> show(const std::vector<RecognizerOutput>& outputs) {
  // The switch lists all four kinds, so any output a recognizer releases shows up in the
  // expectations.
  std::vector<std::string> out;
  for (const auto& o : outputs) {
    switch (o.kind) {
      case Kind::Partial:
        out.push_back("P:" + o.text);
        break;
      case Kind::Final:
        out.push_back("F:" + o.text);
        break;
      case Kind::Command:
        out.push_back("C:" + o.text);
        break;
      case Kind::IdleStop:
        out.push_back("IDLE");
        break;
    }
  }
  return out;
}

// Feeds a pattern of 100 ms frames ('s' speech, '.' silence) and collects everything released.
std::vector<std::string> run(ScriptedRecognizer& r, const std::string& pattern) {
  std::vector<RecognizerOutput> all;
  for (char c : pattern) {
    // Each character is one 100 ms frame. Only 's' counts as speech, so '.' and any other
    // character count as silence.
    auto out = r.feed(100, c == 's');
    // Outputs are kept in the order they were released, across frames.
    all.insert(all.end(), out.begin(), out.end());
  }
  return show(all);
}

// With these values, "ssss" is 400 ms of speech and releases two words. Three silent frames make
// the pending words final, and ten silent frames reach the idle stop.
const Pacing PACE = {/*word_ms=*/200, /*final_silence_ms=*/300, /*idle_ms=*/1000};

TEST(ScriptTokens, WordsAndCommands) {
  // Splitting on whitespace happens before brackets are read. "[not a]" therefore becomes two
  // plain words. "[stopmic]" and "[x]" become commands with the brackets removed.
  auto tokens = tokenize_script("  Findings:\n no [stopmic] [not a] [x]  fluid.\t");
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& t : tokens) got.emplace_back(t.text, t.command);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{{"Findings:", false},
                                                            {"no", false},
                                                            {"stopmic", true},
                                                            {"[not", false},
                                                            {"a]", false},
                                                            {"x", true},
                                                            {"fluid.", false}}));
  // A script of whitespace only has no tokens.
  EXPECT_TRUE(tokenize_script(" \n\t").empty());
}

TEST(ScriptedRecognizer, ReleasesAtThePaceOfSpeech) {
  struct Case {
    const char* name;
    const char* script;
    const char* frames;
    std::vector<std::string> expected;
  };
  // Trace of "s.s.s": speech time builds up to 100, 200 and then 300 ms across the gaps. That is
  // enough for one word only, because the one-frame gaps are shorter than the 300 ms final
  // silence.
  const Case cases[] = {
      {"a word per 200 ms of speech", "no free fluid seen", "ssss", {"P:no", "P:no free"}},
      {"short gaps keep the words pending", "no free fluid seen", "ss..ss", {"P:no", "P:no free"}},
      {"speech time adds up across gaps", "no free fluid seen", "s.s.s", {"P:no"}},
      {"a pause makes the pending words final",
       "no free fluid seen",
       "ssss...ss",
       {"P:no", "P:no free", "F:no free", "P:fluid"}},
      {"a sentence end is final at once",
       "Liver normal. Spleen",
       "ssssss",
       {"P:Liver", "P:Liver normal.", "F:Liver normal.", "P:Spleen"}},
      {"a heading ends an utterance", "Impression: no", "ss", {"P:Impression:", "F:Impression:"}},
      {"a command finishes what is pending first",
       "no fluid [stopmic] more",
       "ssssss",
       {"P:no", "P:no fluid", "F:no fluid", "C:stopmic"}},
      {"the script starts again when it runs out",
       "clear.",
       "ssss",
       {"P:clear.", "F:clear.", "P:clear.", "F:clear."}},
      {"silence alone releases nothing before idle", "no free", ".........", {}},
  };
  // Each case gets its own recognizer, so no speech time or position carries over from one case to
  // the next.
  for (const Case& c : cases) {
    ScriptedRecognizer r(tokenize_script(c.script), PACE);
    EXPECT_EQ(run(r, c.frames), c.expected) << c.name;
  }
}

TEST(ScriptedRecognizer, IdleStopsAfterSilenceSinceTheLastSpeech) {
  ScriptedRecognizer r(tokenize_script("no free fluid"), PACE);
  // 900 ms of silence is still under the 1000 ms idle time.
  EXPECT_EQ(run(r, "........."), std::vector<std::string>{});
  // One speech frame restarts the count; 900 ms of silence after it is not yet idle.
  EXPECT_EQ(run(r, "s........."), std::vector<std::string>{});
  // The 1000th millisecond of silence after the last speech frame triggers the idle stop.
  EXPECT_EQ(run(r, "."), std::vector<std::string>{"IDLE"});
  EXPECT_TRUE(r.stopped());
  // Once stopped, the recognizer ignores speech and releases nothing.
  EXPECT_EQ(run(r, "ssss"), std::vector<std::string>{}) << "nothing after the idle stop";
}

TEST(ScriptedRecognizer, PendingWordsAreFinalBeforeTheIdleStop) {
  // A final-silence longer than the idle time still leaves no words behind.
  ScriptedRecognizer r(tokenize_script("no free fluid"), {200, 5000, 300});
  // The idle stop at 300 ms of silence comes before the 5000 ms final silence would be reached.
  // "no" is still made final first, so the idle stop leaves no words pending.
  EXPECT_EQ(run(r, "ss..."), (std::vector<std::string>{"P:no", "F:no", "IDLE"}));
}

TEST(ScriptedRecognizer, NewScriptStartsFromItsFirstWord) {
  ScriptedRecognizer r(tokenize_script("alpha beta gamma"), PACE);
  EXPECT_EQ(run(r, "ss"), std::vector<std::string>{"P:alpha"});
  // The 200 ms of speech already spent on "alpha" does not carry over into "liver".
  r.set_script(tokenize_script("liver"));
  EXPECT_EQ(run(r, "ss...."), (std::vector<std::string>{"P:liver", "F:liver"}));
}

TEST(ScriptedRecognizer, AFreshRecognizerCanTakeUpWhereAnotherStopped) {
  const auto script = tokenize_script("one. two. three.");
  ScriptedRecognizer first(script, PACE);
  EXPECT_EQ(run(first, "ss"), (std::vector<std::string>{"P:one.", "F:one."}));
  // `position` is the index of the next token to release. After "one." it is 1.
  EXPECT_EQ(first.position(), 1u);

  ScriptedRecognizer second(script, PACE);
  // The second recognizer starts from the first one's position, so "one." is not repeated.
  second.start_at(first.position());
  EXPECT_EQ(run(second, "ssss"), (std::vector<std::string>{"P:two.", "F:two.", "P:three.", "F:three."}));
  // Past the end it wraps, like a script that runs out.
  EXPECT_EQ(second.position(), 0u);
  ScriptedRecognizer third(script, PACE);
  // Seven tokens into a three-token script reduces to index 1, which is "two.".
  third.start_at(7);
  EXPECT_EQ(run(third, "ss"), (std::vector<std::string>{"P:two.", "F:two."}));
}

}  // namespace
}  // namespace qf::speech
