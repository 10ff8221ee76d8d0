/*
 * Reads the query string that opens a speech session: it splits and percent-decodes it, checks
 * that the fixed keys arrive in their exact order, then checks the declared audio format and the
 * credentials. read_session_request runs these steps in that order and stops at the first failure.
 * Key and format failures come back as request problems, and credential failures as auth problems.
 * The format checkers also stand alone; the settings reader uses malformed_credential on
 * configured credentials.
 */
#include "speech/speech_request.h"

#include <algorithm>
#include <cctype>

namespace qf::speech {

namespace {

// Returns -1 for any non-hex character, so a caller tests validity and gets the value with one
// call.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Each char is cast to unsigned char before the <cctype> predicate sees it, because a negative
// char value is undefined input for those functions; an empty text passes.
bool all_of(const std::string& text, int (*pred)(int)) {
  return std::all_of(text.begin(), text.end(),
                     [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

// The declared type separates its fields with "+" (a space once decoded); a client that
// percent-encodes the "+" sends it literally. Neither carries meaning.
std::string without_separators(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' && c != '+') out += c;
  }
  return out;
}

}  // namespace

const std::vector<std::string>& query_keys() {
  static const std::vector<std::string> KEYS = {"content-type", "accountcode", "accesskey",
                                                "lmid",         "usertag",     "logintoken",
                                                "noisect",      "otherinfo",   "sourceapp"};
  return KEYS;
}

std::string decode_component(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // '+' becomes a space before escapes are tried, while "%2B" decodes to a literal '+'; a '%'
    // without two hex digits after it, such as a trailing "%4", is copied unchanged, and "%41"
    // becomes "A".
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
               hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      // Skips the two digits just decoded; the loop's own increment then moves past the second
      // one.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> split_query(const std::string& raw) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  while (start < raw.size()) {
    // Empty items from "&&" or a trailing '&' are dropped, and an item without '=' becomes a key
    // with an empty value. The split on the first '=' happens before decoding, so an encoded "%3D"
    // stays inside its key or value.
    size_t amp = raw.find('&', start);
    if (amp == std::string::npos) amp = raw.size();
    std::string item = raw.substr(start, amp - start);
    if (!item.empty()) {
      size_t eq = item.find('=');
      if (eq == std::string::npos) {
        out.emplace_back(decode_component(item), "");
      } else {
        out.emplace_back(decode_component(item.substr(0, eq)),
                         decode_component(item.substr(eq + 1)));
      }
    }
    start = amp + 1;
  }
  return out;
}

bool is_account_code(const std::string& text) {
  // Enforces the 8-4-4-4-12 layout: dashes at indexes 8, 13, 18 and 23, and hex digits of either
  // case everywhere else.
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    bool dash_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash_place ? text[i] != '-' : hex_value(text[i]) < 0) return false;
  }
  return true;
}

bool is_access_key(const std::string& text) {
  return text.size() == 32 && all_of(text, isxdigit);
}

bool is_lm_id(const std::string& text) {
  return text.size() == 9 && all_of(text, isdigit);
}

// The fields are checked in a fixed order, and only the first malformed one is named.
std::optional<std::string> malformed_credential(const Credentials& credentials) {
  if (!is_account_code(credentials.account_code)) return "accountcode";
  if (!is_access_key(credentials.access_key)) return "accesskey";
  if (!is_lm_id(credentials.lm_id)) return "lmid";
  return std::nullopt;
}

bool is_supported_content_type(const std::string& content_type) {
  std::vector<std::string> fields;
  // Spaces and '+' are removed first, so "audio/x-raw, rate=(int)16000" and
  // "audio/x-raw,+rate=(int)16000" compare alike. The <= bound keeps an empty last field after a
  // trailing comma, and an empty input yields one empty field, which fails the media-type test.
  std::string compact = without_separators(content_type);
  size_t start = 0;
  while (start <= compact.size()) {
    size_t comma = compact.find(',', start);
    if (comma == std::string::npos) comma = compact.size();
    fields.push_back(compact.substr(start, comma - start));
    start = comma + 1;
  }
  // The first field must be the media type; the others are matched as exact strings in any order,
  // so "rate=16000" without "(int)" fails, and non-interleaved layout is refused even when the
  // other three fields are present.
  if (fields.empty() || fields[0] != "audio/x-raw") return false;
  auto has = [&fields](const std::string& field) {
    return std::find(fields.begin() + 1, fields.end(), field) != fields.end();
  };
  return has("rate=(int)16000") && has("format=(string)S16LE") && has("channels=(int)1") &&
         !has("layout=(string)non-interleaved");
}

std::pair<std::optional<SessionRequest>, RequestProblem> read_session_request(
    const std::string& raw_query, const Credentials& expected) {
  auto pairs = split_query(raw_query);
  const auto& keys = query_keys();
  // Keys are compared by position against query_keys(), so a reordered or renamed key fails with
  // its 1-based position, and a short query names the first key it lacks.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i >= pairs.size()) return {std::nullopt, {false, "missing query key " + keys[i]}};
    if (pairs[i].first != keys[i]) {
      return {std::nullopt,
              {false, "query key " + std::to_string(i + 1) + " must be " + keys[i] + ", not " +
                          pairs[i].first}};
    }
  }
  // Anything after the ninth pair is refused, and only the first extra key is named.
  if (pairs.size() > keys.size()) {
    return {std::nullopt, {false, "unexpected query key " + pairs[keys.size()].first}};
  }
  SessionRequest request;
  // The indexes follow query_keys(): 0 is content-type, 1 to 3 are the credentials, 4 is usertag
  // and 8 is sourceapp. logintoken, noisect and otherinfo must be present, but their values are
  // not kept.
  request.content_type = pairs[0].second;
  request.credentials = {pairs[1].second, pairs[2].second, pairs[3].second};
  request.user_tag = pairs[4].second;
  request.source_app = pairs[8].second;
  if (!is_supported_content_type(request.content_type)) {
    return {std::nullopt, {false, "unsupported content-type (16 kHz mono S16LE raw audio only)"}};
  }
  // Both a malformed and a mismatched credential set auth to true, unlike the key and content-type
  // failures above.
  if (auto field = malformed_credential(request.credentials)) {
    return {std::nullopt, {true, "malformed " + *field}};
  }
  const Credentials& got = request.credentials;
  // Compared exactly, so an access key that differs only in letter case is refused, even though
  // the format check accepts either case.
  if (got.account_code != expected.account_code || got.access_key != expected.access_key ||
      got.lm_id != expected.lm_id) {
    return {std::nullopt, {true, "unknown account, key or language model"}};
  }
  return {request, {}};
}

}  // namespace qf::speech
