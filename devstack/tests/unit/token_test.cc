/*
 * Tests ID-token checking against a fixed clock, `kNow`, so expiry and issue times give the same
 * result on every run. `make_token` builds unsigned or fake-signed tokens from JSON claims.
 * `good_claims` is a claim set that passes under `emulator_policy`, and each rejection case
 * changes one part of it. The remaining tests cover reading a Bearer authorization header and the
 * base64url codec.
 */
#include "core/token.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace qf {
namespace {

constexpr int64_t kNow = 1'700'000'000;

std::string make_token(nlohmann::json claims, const std::string& alg = "none",
                       const std::string& signature = "") {
  nlohmann::json header = {{"alg", alg}, {"typ", "JWT"}};
  // Three dot-joined parts: the encoded header, the encoded claims and the raw signature.
  return base64url_encode(header.dump()) + "." + base64url_encode(claims.dump()) + "." + signature;
}

nlohmann::json good_claims() {
  // The issuer ends with the same project as the audience. Issued 10 s before `kNow` and expiring
  // one hour after it, the token is valid at `kNow`.
  return {{"iss", "https://securetoken.google.com/demo-p"},
          {"aud", "demo-p"},
          {"sub", "user-1"},
          {"iat", kNow - 10},
          {"exp", kNow + 3600},
          {"email", "a@b.c"}};
}

TokenPolicy emulator_policy() {
  // The second field set to true lets unsigned tokens through, as the "unsigned without emulator"
  // case below shows by setting it to false.
  return TokenPolicy{"demo-p", true, 60};
}

TEST(Token, AcceptsEmulatorTokenAndReadsRoleClaim) {
  auto claims = good_claims();
  claims["role"] = "admin";
  auto identity = verify_id_token(make_token(claims), emulator_policy(), kNow);
  ASSERT_TRUE(identity.ok()) << identity.error().detail;
  EXPECT_EQ(identity->uid, "user-1");
  EXPECT_EQ(identity->email, "a@b.c");
  EXPECT_EQ(identity->role_claim, "admin");
}

TEST(Token, RejectionsTable) {
  struct Case {
    const char* name;
    std::string token;
    TokenPolicy policy;
    const char* reason;
  };
  auto with = [](const char* key, nlohmann::json value) {
    auto c = good_claims();
    c[key] = value;
    return c;
  };
  auto without = [](const char* key) {
    auto c = good_claims();
    c.erase(key);
    return c;
  };
  // Each case must fail with status 401 and a detail containing `reason`. An expiry equal to
  // `kNow` already counts as expired. An issue time 600 s ahead counts as issued in the future.
  const Case cases[] = {
      {"not a jwt", "abc", emulator_policy(), "Malformed"},
      {"payload not json", "e30.bm90LWpzb24.", emulator_policy(), "Malformed"},
      {"expired", make_token(with("exp", kNow - 1)), emulator_policy(), "expired"},
      {"expires now", make_token(with("exp", kNow)), emulator_policy(), "expired"},
      {"wrong audience", make_token(with("aud", "other")), emulator_policy(), "audience"},
      {"wrong issuer", make_token(with("iss", "https://evil")), emulator_policy(), "issuer"},
      {"no subject", make_token(without("sub")), emulator_policy(), "subject"},
      {"issued in future", make_token(with("iat", kNow + 600)), emulator_policy(), "future"},
      {"unsigned without emulator", make_token(good_claims()), TokenPolicy{"demo-p", false, 60},
       "Unsigned"},
      {"signed, no keys", make_token(good_claims(), "RS256", "c2ln"), emulator_policy(),
       "signature"},
  };
  for (const auto& c : cases) {
    auto result = verify_id_token(c.token, c.policy, kNow);
    ASSERT_FALSE(result.ok()) << c.name;
    EXPECT_EQ(result.error().status, 401) << c.name;
    EXPECT_NE(result.error().detail.find(c.reason), std::string::npos)
        << c.name << ": " << result.error().detail;
  }
}

TEST(Token, BearerHeader) {
  EXPECT_EQ(*bearer_token("Bearer abc.def.ghi"), "abc.def.ghi");
  // A null header value is refused and does not crash.
  EXPECT_FALSE(bearer_token(nullptr).ok());
  EXPECT_FALSE(bearer_token("Basic abc").ok());
  // The prefix with nothing after it is refused.
  EXPECT_FALSE(bearer_token("Bearer ").ok());
}

TEST(Token, Base64UrlRoundTripAndInvalidCharacter) {
  // Lengths 0 to 3 cover every tail length of an encoding without padding.
  for (std::string text : {"", "a", "ab", "abc", "{\"k\":\"v?>\"}"}) {
    EXPECT_EQ(base64url_decode(base64url_encode(text)), text);
  }
  // '+' is not in the URL-safe alphabet, so decoding fails.
  EXPECT_FALSE(base64url_decode("ab+c").has_value());
}

}  // namespace
}  // namespace qf
