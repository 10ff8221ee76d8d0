/*
 * Tests EventStreamReader from raw bytes to parsed JSON values. feed sends a value for each data
 * line completed within that piece, and finish handles the unterminated last line and returns how
 * many values it sent. read_in_pieces records these two kinds of value separately, so each test
 * can tell whether a value arrived during the body or only at the flush.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sse/event_stream.h"

namespace qf::sse {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct Collected {
  std::vector<std::string> during_body;
  std::vector<std::string> at_flush;
};

Collected read_in_pieces(const std::vector<std::string>& pieces) {
  EventStreamReader reader;
  Collected got;
  for (const auto& piece : pieces) {
    reader.feed(bytes_of(piece), [&](Json&& v) { got.during_body.push_back(v.dump()); });
  }
  // The count returned by finish must equal the number of values it passed to the callback.
  std::size_t flushed = reader.finish([&](Json&& v) { got.at_flush.push_back(v.dump()); });
  EXPECT_EQ(flushed, got.at_flush.size());
  return got;
}

using Lines = std::vector<std::string>;

TEST(EventStreamReader, SendsDataLinesAsTheyComplete) {
  struct Case {
    const char* name;
    std::string body;
    Lines during_body;
    Lines at_flush;
  };
  // "data: 7\r" comes out only at the flush, so a lone CR at the end does not end a line. In the
  // last case the final line has no closing quote, so the flush sends nothing even after the
  // truncated bytes are replaced.
  const std::vector<Case> cases = {
      {"blank line between two messages",
       "data: {\"event\":\"token\"}\n\ndata: [1, 2]\n",
       {R"({"event":"token"})", "[1,2]"},
       {}},
      {"invalid JSON is skipped", "data: not json\ndata: {\"n\":1}\n", {R"({"n":1})"}, {}},
      {"CR LF line ends", "data: 1\r\n\r\ndata: 2\r\n", {"1", "2"}, {}},
      {"last line without a line feed", "data: 1\ndata: {}", {"1"}, {"{}"}},
      {"last line with CR only", "data: 7\r", {}, {"7"}},
      {"event, id and comment lines", "event: x\nid: 3\n: ping\ndata:4\ndata: 5\n", {"5"}, {}},
      {"surrounding spaces", "   data: 5   \n", {"5"}, {}},
      {"invalid bytes inside a string", "data: \"a\xFFz\"\n", {"\"a\xEF\xBF\xBDz\""}, {}},
      {"truncated character closing a string", "data: 1\ndata: \"\xE2\x82", {"1"}, {}},
  };
  for (const auto& c : cases) {
    Collected got = read_in_pieces({c.body});
    EXPECT_EQ(got.during_body, c.during_body) << c.name;
    EXPECT_EQ(got.at_flush, c.at_flush) << c.name;
  }
}

// Cutting the body anywhere, even inside a character, changes neither the messages nor their
// order; a message goes out in the piece that brings its line feed.
TEST(EventStreamReader, CutsAnywhereGiveTheSameMessages) {
  // The body holds two terminated data lines (one ending in CRLF, one in LF), a comment line, and
  // an unterminated final data line. That is why two values come during the body and one at the
  // flush.
  const std::string body =
      "data: {\"t\":\"caf\xC3\xA9\"}\r\n\r\n: c\ndata: [\"\xF0\x9F\x98\x80\"]\ndata: "
      "\"\xE2\x82\xAC\"";
  const Collected whole = read_in_pieces({body});
  ASSERT_EQ(whole.during_body.size(), 2u);
  ASSERT_EQ(whole.at_flush.size(), 1u);
  // Every single cut is tried, including cuts inside multi-byte characters and inside the CR LF
  // pair.
  for (std::size_t cut = 0; cut <= body.size(); ++cut) {
    Collected got = read_in_pieces({body.substr(0, cut), body.substr(cut)});
    EXPECT_EQ(got.during_body, whole.during_body) << "cut at " << cut;
    EXPECT_EQ(got.at_flush, whole.at_flush) << "cut at " << cut;
  }
}

TEST(EventStreamReader, MessageLeavesWithTheLineFeedNotLater) {
  EventStreamReader reader;
  std::vector<std::string> got;
  auto collect = [&](Json&& v) { got.push_back(v.dump()); };
  reader.feed(bytes_of("data: {\"a\""), collect);
  // The JSON is already complete after this piece, but nothing is sent until the line feed
  // arrives.
  reader.feed(bytes_of(":1}"), collect);
  EXPECT_TRUE(got.empty());
  reader.feed(bytes_of("\nda"), collect);
  EXPECT_EQ(got, Lines{R"({"a":1})"});
}

}  // namespace
}  // namespace qf::sse
