// Checks of the identity provider's ID tokens (JWT): shape, issuer, audience, expiry, subject.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/result.h"

namespace qf {

struct TokenPolicy {
  std::string project_id;
  // The identity emulator issues tokens without a signature ("alg": "none"). They are
  // accepted only when the service is explicitly configured for the emulator.
  bool allow_unsigned = false;
  // Clock skew tolerated on "iat" (seconds); expiry is never extended.
  int64_t leeway_seconds = 60;
};

// Who the token says the caller is.
struct Identity {
  std::string uid;
  std::string email;
  std::string name;
  std::optional<std::string> role_claim;  // custom claim "role", when set on the account
  int64_t expires_at = 0;
};

// Decodes base64url without padding; nullopt on a character outside the alphabet.
std::optional<std::string> base64url_decode(const std::string& input);
std::string base64url_encode(const std::string& input);

// Extracts the token from an "Authorization" header value ("Bearer <token>").
Result<std::string> bearer_token(const char* authorization);

// Verifies the token's claims at time `now_seconds`; every failure is a 401 with a reason.
Result<Identity> verify_id_token(const std::string& token, const TokenPolicy& policy,
                                 int64_t now_seconds);

}  // namespace qf
