/*
 * Tests how the speech service reads a client's session query and checks its credentials.
 * `query_with` builds the client's query with its keys in a fixed order, so each test case can
 * replace a single raw value. The cases show that `split_query` decodes values while keeping their
 * order, and that `read_session_request` refuses a query whose keys are out of order, missing or
 * extra, or whose audio format differs. A bad credential is reported apart from other problems.
 * The last tests check the credential format rules and how `read_speech_settings` parses
 * command-line flags.
 */
#include "speech/speech_request.h"

#include <gtest/gtest.h>

#include "speech/speech_settings.h"

namespace qf::speech {
namespace {

// The credentials the service expects. Each one matches its format rule, as the format tests below
// check.
const Credentials EXPECTED = {"6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a14",
                              "c4ec47237315b41cd315347e8270c2a5", "210117342"};

// The query a client builds, with one key's raw value replaced when asked.
std::string query_with(const std::string& key = "", const std::string& value = "") {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"content-type",
       "audio/x-raw,+layout=(string)interleaved,+rate=(int)16000,+format=(string)S16LE,"
       "+channels=(int)1"},
      {"accountcode", EXPECTED.account_code},
      {"accesskey", EXPECTED.access_key},
      {"lmid", EXPECTED.lm_id},
      {"usertag", "user%2042"},
      {"logintoken", ""},
      {"noisect", "1"},
      {"otherinfo", ""},
      {"sourceapp", "quorix-flow"}};
  std::string out;
  for (auto& [k, v] : pairs) {
    if (!out.empty()) out += '&';
    // The replacement value is placed as written, without encoding, so a case can test the
    // escaping the reader accepts.
    out += k + "=" + (k == key ? value : v);
  }
  return out;
}

TEST(SpeechQuery, SplitsInOrderAndDecodes) {
  // "%zz" and a trailing "%4" are not valid escapes.
  auto pairs = split_query("b=2&a=x%20y+z&empty=&flag&bad=%zz%4");
  ASSERT_EQ(pairs.size(), 5u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::string>{"b", "2"}));
  // '+' decodes to a space and "%20" decodes to a space.
  EXPECT_EQ(pairs[1].second, "x y z");
  EXPECT_EQ(pairs[2].second, "");
  // A key with no '=' gets an empty value.
  EXPECT_EQ(pairs[3], (std::pair<std::string, std::string>{"flag", ""}));
  EXPECT_EQ(pairs[4].second, "%zz%4") << "malformed escapes stay as written";
}

TEST(SpeechQuery, AcceptsTheClientsRequest) {
  auto [request, problem] = read_session_request(query_with(), EXPECTED);
  ASSERT_TRUE(request) << problem.detail;
  // The query carries "user%2042", which is decoded to "user 42".
  EXPECT_EQ(request->user_tag, "user 42");
  EXPECT_EQ(request->source_app, "quorix-flow");
  EXPECT_EQ(request->credentials.lm_id, EXPECTED.lm_id);
}

TEST(SpeechQuery, RefusesBadRequestsAndCredentials) {
  struct Case {
    const char* name;
    std::string query;
    bool auth;
  };
  std::string swapped = query_with();
  // `find` includes the leading '&', so each slice below keeps its separator when the pairs are
  // joined again.
  auto lm = swapped.find("&lmid=");
  auto user = swapped.find("&usertag=");
  // Moves the lmid pair behind usertag.
  swapped = swapped.substr(0, lm) + swapped.substr(user, swapped.find("&logintoken") - user) +
            swapped.substr(lm, user - lm) + swapped.substr(swapped.find("&logintoken"));
  // auth is true only for credentials that fail their format check or do not match `EXPECTED`.
  // Order, extra keys and audio format count as request problems.
  const Case cases[] = {
      {"empty query", "", false},
      {"keys out of order", swapped, false},
      {"extra key", query_with() + "&debug=1", false},
      {"8 kHz audio",
       query_with("content-type",
                  "audio/x-raw,rate=(int)8000,format=(string)S16LE,channels=(int)1"),
       false},
      {"stereo",
       query_with("content-type",
                  "audio/x-raw,rate=(int)16000,format=(string)S16LE,channels=(int)2"),
       false},
      {"big-endian",
       query_with("content-type",
                  "audio/x-raw,rate=(int)16000,format=(string)S16BE,channels=(int)1"),
       false},
      {"account code without dashes", query_with("accountcode", std::string(36, 'a')), true},
      {"access key of 31 digits", query_with("accesskey", EXPECTED.access_key.substr(1)), true},
      {"lmid with a letter", query_with("lmid", "21011734x"), true},
      {"unknown but well-formed lmid", query_with("lmid", "999999999"), true},
  };
  // Every refusal must also give a detail to report.
  for (const Case& c : cases) {
    auto [request, problem] = read_session_request(c.query, EXPECTED);
    EXPECT_FALSE(request) << c.name;
    EXPECT_EQ(problem.auth, c.auth) << c.name << ": " << problem.detail;
    EXPECT_FALSE(problem.detail.empty()) << c.name;
  }
}

// In the raw query a '+' decodes to a space. Both spellings of the content type must therefore be
// accepted.
TEST(SpeechQuery, ContentTypeSeparatorsMayBeEncoded) {
  // "%2B" is a literal '+', as a client sends it when it escapes the whole value.
  auto [request, problem] = read_session_request(
      query_with("content-type",
                 "audio%2Fx-raw%2C%2Blayout%3D(string)interleaved%2C%2Brate%3D(int)16000%2C%2B"
                 "format%3D(string)S16LE%2C%2Bchannels%3D(int)1"),
      EXPECTED);
  EXPECT_TRUE(request) << problem.detail;
}

TEST(SpeechCredentials, Formats) {
  // Hex digits may be upper or lower case. One missing character, a '+' in place of a dash, or a
  // 'g' is refused.
  EXPECT_TRUE(is_account_code("6D1F3A9E-42b7-4c85-9e0a-7b3c5d2f8a14"));
  EXPECT_FALSE(is_account_code("6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8a1"));
  EXPECT_FALSE(is_account_code("6d1f3a9e-42b7-4c85-9e0a+7b3c5d2f8a14"));
  EXPECT_FALSE(is_account_code("6d1f3a9e-42b7-4c85-9e0a-7b3c5d2f8g14"));
  EXPECT_TRUE(is_access_key("C4652FABB7A8B8986A5315F78F5C5E2D"));
  EXPECT_FALSE(is_access_key("c4ec47237315b41cd315347e8270c2a"));
  // An lmid must be exactly nine digits. Ten digits, or a leading space, is refused.
  EXPECT_TRUE(is_lm_id("000000001"));
  EXPECT_FALSE(is_lm_id("2101173420"));
  EXPECT_FALSE(is_lm_id(" 21011734"));
  EXPECT_FALSE(malformed_credential(demo_credentials())) << "the demo values are well formed";
}

}  // namespace
}  // namespace qf::speech

namespace qf::speech {
namespace {

Result<SpeechSettings> settings_from(std::vector<std::string> args) {
  // The program name goes first, as argv[0], so the flags start at index 1.
  args.insert(args.begin(), "qf-speech");
  std::vector<char*> argv;
  // The `argv` pointers point into `args`, which lives until `read_speech_settings` returns.
  for (auto& arg : args) argv.push_back(arg.data());
  return read_speech_settings(static_cast<int>(argv.size()), argv.data());
}

TEST(SpeechSettings, FlagsAndRefusals) {
  // Both "--flag value" and "--flag=value" forms are accepted. Credentials not given on the
  // command line fall back to the demo values.
  auto s = settings_from({"--port", "22020", "--idle-ms=1500", "--lm-id", "123456789"});
  ASSERT_TRUE(s) << s.error().detail;
  EXPECT_EQ(s->port, 22020);
  EXPECT_EQ(s->pacing.idle_ms, 1500);
  EXPECT_EQ(s->credentials.lm_id, "123456789");
  EXPECT_EQ(s->credentials.access_key, demo_credentials().access_key);
  EXPECT_FALSE(s->continue_script);
  auto continuing = settings_from({"--continue-script", "1"});
  ASSERT_TRUE(continuing) << continuing.error().detail;
  EXPECT_TRUE(continuing->continue_script);

  // A configured credential no client could send would lock every session out.
  const std::vector<std::vector<std::string>> bad = {
      {"--access-key", "not-hex"}, {"--account-code", "x"}, {"--port", "0"}, {"--word-ms", "fast"},
      {"--threshold-dbfs", "3"},   {"--colour", "blue"},    {"--idle-ms"},
      {"--continue-script", "yes"}};
  for (const auto& args : bad) {
    auto refused = settings_from(args);
    EXPECT_FALSE(refused) << args[0];
    // On a wrongly accepted argument set, this skips reading `error()` from a success value.
    if (!refused) continue;
    // A refused command line gives status 2.
    EXPECT_EQ(refused.error().status, 2) << args[0];
  }
}

}  // namespace
}  // namespace qf::speech
