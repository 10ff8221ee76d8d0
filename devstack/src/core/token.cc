/*
 * Reads and checks bearer identity tokens. bearer_token takes the token out of an Authorization
 * header value. verify_id_token splits the token into three base64url parts, decodes the header
 * and claims as JSON objects, checks the algorithm and then the issuer, audience, expiry, issue
 * time and subject against a TokenPolicy, and fills an Identity. Every failure is a 401 Error.
 * base64url_encode and base64url_decode use the same 64-character alphabet.
 */
#include "core/token.h"

#include <array>
#include <cstring>

#include <nlohmann/json.hpp>

namespace qf {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

Error unauthorized(const std::string& why) {
  return Error{401, why};
}

std::optional<nlohmann::json> decode_json_part(const std::string& part) {
  auto raw = base64url_decode(part);
  if (!raw) return std::nullopt;
  auto parsed = nlohmann::json::parse(*raw, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

}  // namespace

std::optional<std::string> base64url_decode(const std::string& input) {
  // Maps each byte to its 6-bit value, or -1 for bytes outside the alphabet. The table is rebuilt
  // on every call.
  std::array<int, 256> table;
  table.fill(-1);
  for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
  std::string out;
  out.reserve(input.size() * 3 / 4);
  uint32_t buffer = 0;
  int bits = 0;
  for (char c : input) {
    // Padding ends the input, and anything after the first '=' is ignored.
    if (c == '=') break;
    int value = table[static_cast<unsigned char>(c)];
    if (value < 0) return std::nullopt;
    buffer = (buffer << 6) | static_cast<uint32_t>(value);
    bits += 6;
    // Each 8 collected bits give one byte, and fewer than 8 left at the end are dropped. So "QQ"
    // yields 12 bits, one byte "A", and 4 bits discarded.
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

std::string base64url_encode(const std::string& input) {
  std::string out;
  uint32_t buffer = 0;
  int bits = 0;
  for (unsigned char c : input) {
    buffer = (buffer << 8) | c;
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kAlphabet[(buffer >> bits) & 0x3F]);
    }
  }
  // No padding is written. A final partial group is zero-filled, so "A" (01000001) encodes as
  // "QQ".
  if (bits > 0) out.push_back(kAlphabet[(buffer << (6 - bits)) & 0x3F]);
  return out;
}

Result<std::string> bearer_token(const char* authorization) {
  if (authorization == nullptr || *authorization == '\0') {
    return unauthorized("Missing Authorization header with a Bearer token");
  }
  constexpr char kPrefix[] = "Bearer ";
  // The scheme is compared case-sensitively, including its trailing space.
  if (std::strncmp(authorization, kPrefix, sizeof kPrefix - 1) != 0) {
    return unauthorized("Authorization header must use the Bearer scheme");
  }
  std::string token = authorization + sizeof kPrefix - 1;
  while (!token.empty() && token.back() == ' ') token.pop_back();
  if (token.empty()) return unauthorized("Bearer token is empty");
  return token;
}

Result<Identity> verify_id_token(const std::string& token, const TokenPolicy& policy,
                                 int64_t now_seconds) {
  size_t first = token.find('.');
  size_t second = first == std::string::npos ? first : token.find('.', first + 1);
  // Exactly two dots are required, so both two-part and four-part tokens are refused.
  if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) {
    return unauthorized("Malformed token: expected three dot-separated parts");
  }
  auto header = decode_json_part(token.substr(0, first));
  auto claims = decode_json_part(token.substr(first + 1, second - first - 1));
  if (!header || !claims) return unauthorized("Malformed token: header or payload is not JSON");
  std::string signature = token.substr(second + 1);

  std::string alg = header->value("alg", "");
  // Only an unsigned token (alg "none" or an empty signature) gets past this branch, and only when
  // the policy allows it. Any other token is refused here.
  if (alg == "none" || signature.empty()) {
    if (!policy.allow_unsigned) {
      return unauthorized("Unsigned tokens are not accepted by this service");
    }
  } else {
    // Signed tokens need the provider's public keys, which this local service does not hold.
    return unauthorized("Token signature cannot be verified: no signing keys are configured");
  }

  auto text_claim = [&](const char* key) -> std::string {
    auto it = claims->find(key);
    return it != claims->end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto number_claim = [&](const char* key) -> std::optional<int64_t> {
    auto it = claims->find(key);
    if (it == claims->end() || !it->is_number()) return std::nullopt;
    return it->get<int64_t>();
  };

  // The issuer must equal this fixed prefix followed by the project id, and the audience must
  // equal the project id itself.
  const std::string expected_issuer = "https://securetoken.google.com/" + policy.project_id;
  if (text_claim("iss") != expected_issuer) return unauthorized("Token has the wrong issuer");
  if (text_claim("aud") != policy.project_id) return unauthorized("Token has the wrong audience");
  auto exp = number_claim("exp");
  if (!exp) return unauthorized("Token has no expiry");
  // Expiry is checked against the caller's now_seconds with no leeway. The policy's leeway applies
  // only to the issue time, allowing small clock skew there.
  if (*exp <= now_seconds) return unauthorized("Token has expired");
  auto iat = number_claim("iat");
  if (!iat || *iat > now_seconds + policy.leeway_seconds) {
    return unauthorized("Token issue time is missing or in the future");
  }
  std::string sub = text_claim("sub");
  // The subject becomes the uid and must have 1 to 128 characters.
  if (sub.empty() || sub.size() > 128) return unauthorized("Token subject is missing or too long");

  Identity identity;
  identity.uid = sub;
  identity.email = text_claim("email");
  identity.name = text_claim("name");
  identity.expires_at = *exp;
  std::string role = text_claim("role");
  // role_claim stays unset when the role claim is absent, empty or not a string.
  if (!role.empty()) identity.role_claim = role;
  return identity;
}

}  // namespace qf
