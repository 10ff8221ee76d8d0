/*
 * Tests UTF-8 decoding with replacement of invalid bytes. decode_utf8_lossy decodes a whole body
 * at once, and Utf8StreamDecoder decodes piece by piece. The decoder holds back an incomplete
 * trailing character between decode calls until later bytes complete it or finish emits it. The
 * central check is that every way of cutting the input into two or three pieces, or into single
 * bytes, yields the same text as decoding it whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sse/utf8_stream_decoder.h"

namespace qf::sse {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// finish emits whatever is still pending. In the table, "ok" followed by a truncated four-byte
// sequence ends as "ok" plus one replacement character.
std::string decode_pieces(const std::vector<std::string>& pieces) {
  Utf8StreamDecoder decoder;
  std::string out;
  for (const auto& piece : pieces) decoder.decode(bytes_of(piece), out);
  decoder.finish(out);
  return out;
}

// The replacement character U+FFFD, written as its UTF-8 bytes.
constexpr char FFFD[] = "\xEF\xBF\xBD";

struct LossyCase {
  const char* name;
  std::string input;
  std::string expected;
};

// One replacement character per maximal invalid subsequence, as the browser's TextDecoder does.
TEST(Utf8StreamDecoder, ReplacesInvalidSequences) {
  const std::string r = FFFD;
  // Read from the expected strings: a truncated sequence collapses to one replacement, while forms
  // its lead byte can never complete, such as the overlong, surrogate and above-range cases, give
  // one replacement per byte.
  const std::vector<LossyCase> cases = {
      {"lone continuation byte", "a\x80z", "a" + r + "z"},
      {"byte that never starts a character", "\xFF\xFE", r + r},
      {"overlong two-byte lead", "\xC0\xAF", r + r},
      {"overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"encoded surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"truncated sequence before ASCII",
       "\xE2\x82"
       "A",
       r + "A"},
      {"truncated four-byte sequence before another", "\xF0\x9F\x98\xF0\x9F\x98\x80",
       r + "\xF0\x9F\x98\x80"},
      {"truncated sequence at the end of the body", "ok\xF0\x9F\x98", "ok" + r},
      {"valid text is unchanged", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decode_utf8_lossy(bytes_of(c.input)), c.expected) << c.name;
  }
}

// The text must not depend on where the body was cut, for valid and invalid input alike.
TEST(Utf8StreamDecoder, SplitAtEveryBytePositionGivesTheSameText) {
  const std::vector<std::string> inputs = {
      "data: {\"t\":\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"}\n",
      "\xE0\x80\xAF\xF0\x9F\x98\xC3\xA9\xED\xA0\x80\xF4\x8F\xBF\xBF\xC2",
  };
  for (const auto& input : inputs) {
    const std::string whole = decode_utf8_lossy(bytes_of(input));
    // The cut runs from 0 to size inclusive, so an empty first or last piece is covered too. The
    // inner loop adds every second cut, which gives every three-piece split.
    for (std::size_t cut = 0; cut <= input.size(); ++cut) {
      EXPECT_EQ(decode_pieces({input.substr(0, cut), input.substr(cut)}), whole)
          << "cut at " << cut;
      for (std::size_t second = cut; second <= input.size(); ++second) {
        EXPECT_EQ(decode_pieces({input.substr(0, cut), input.substr(cut, second - cut),
                                 input.substr(second)}),
                  whole)
            << "cuts at " << cut << " and " << second;
      }
    }
    // Feeding every byte separately is the worst case for holding back partial characters.
    std::vector<std::string> single_bytes;
    for (char c : input) single_bytes.emplace_back(1, c);
    EXPECT_EQ(decode_pieces(single_bytes), whole);
  }
}

TEST(Utf8StreamDecoder, HoldsBackAnIncompleteCharacterUntilItCompletes) {
  Utf8StreamDecoder decoder;
  std::string out;
  // The two bytes of an unfinished character are held, so only "x" is written.
  decoder.decode(bytes_of("x\xE2\x82"), out);
  EXPECT_EQ(out, "x");
  EXPECT_TRUE(decoder.pending());
  decoder.decode(bytes_of("\xAC"), out);
  EXPECT_EQ(out, "x\xE2\x82\xAC");
  EXPECT_FALSE(decoder.pending());
  // With nothing pending, finish adds nothing.
  decoder.finish(out);
  EXPECT_EQ(out, "x\xE2\x82\xAC");
}

}  // namespace
}  // namespace qf::sse
