// The opening request of a speech session: its query, the audio format it declares and the
// credentials it carries.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qf::speech {

// The credentials a session must present. Values are compared exactly; formats are checked
// first so that a malformed value is told apart from a wrong one in the service log.
struct Credentials {
  std::string account_code;  // a UUID in text form, 36 characters
  std::string access_key;    // 32 hexadecimal digits
  std::string lm_id;         // 9 decimal digits
};

// What a well-formed opening query holds.
struct SessionRequest {
  std::string content_type;
  Credentials credentials;
  std::string user_tag;
  std::string source_app;
};

// Why a request was refused; `auth` separates wrong credentials from a malformed request.
struct RequestProblem {
  bool auth = false;
  std::string detail;
};

// The query keys a client sends, in the order it must send them.
const std::vector<std::string>& query_keys();

// Splits a raw (still percent-encoded) query into key/value pairs in their order. '+' stands
// for a space, as in HTML forms. Malformed escapes are kept as they stand.
std::vector<std::pair<std::string, std::string>> split_query(const std::string& raw);

// Percent-decodes one query component ('+' becomes a space).
std::string decode_component(const std::string& text);

bool is_account_code(const std::string& text);
bool is_access_key(const std::string& text);
bool is_lm_id(const std::string& text);

// Empty when the credentials are well formed; otherwise the first malformed field's name.
std::optional<std::string> malformed_credential(const Credentials& credentials);

// True when a declared content type is 16 kHz, mono, signed 16-bit little-endian raw audio.
bool is_supported_content_type(const std::string& content_type);

// Checks the keys (all present, in order, nothing else), the content type and the credentials
// against the expected ones. Returns the request or the first problem found.
std::pair<std::optional<SessionRequest>, RequestProblem> read_session_request(
    const std::string& raw_query, const Credentials& expected);

}  // namespace qf::speech
