/*
 * Tests parse_data_line, trim_unicode_space and the nesting limit of parsed values. In the table,
 * a line is accepted only when the trimmed text begins with exactly "data: " in lowercase with one
 * space, and the rest is a single JSON value. Anything else gives nullopt. Accepted values come
 * back in compact form with their key order kept, so {"b":2,"a":1} stays as it is.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "sse/data_line.h"

namespace qf::sse {
namespace {

struct LineCase {
  std::string line;
  // The value as the page receives it, or nullopt when the line is ignored.
  std::optional<std::string> sent;
};

TEST(DataLine, AppliesTheLineRule) {
  const std::vector<LineCase> cases = {
      {R"(data: {"event":"token"})", R"({"event":"token"})"},
      {"data: [1, 2]", "[1,2]"},
      {"   data: 5   ", "5"},
      {"\tdata: \"text\"\r", "\"text\""},
      {"data: null", "null"},
      {"data:  {\"a\" : 1 }", R"({"a":1})"},
      {R"(data: {"b":2,"a":1})", R"({"b":2,"a":1})"},
      // U+00A0 and U+3000 are white space too.
      {"\xC2\xA0"
       "data: true\xE3\x80\x80",
       "true"},
      {"data:5", std::nullopt},
      {"data:", std::nullopt},
      {"data: ", std::nullopt},
      {"", std::nullopt},
      {": keep-alive comment", std::nullopt},
      {"event: token", std::nullopt},
      {"id: 7", std::nullopt},
      {"Data: 1", std::nullopt},
      {"data: not json", std::nullopt},
      {"data: {\"a\":1} trailing", std::nullopt},
      {"data: 1 2", std::nullopt},
      {"x data: 1", std::nullopt},
  };
  for (const auto& c : cases) {
    auto value = parse_data_line(c.line);
    if (c.sent) {
      ASSERT_TRUE(value.has_value()) << c.line;
      EXPECT_EQ(value->dump(), *c.sent) << c.line;
    } else {
      // gtest builds the streamed message only when the expectation fails, that is when value
      // holds something, so the dereference only runs on an engaged optional.
      EXPECT_FALSE(value.has_value()) << c.line << " gave " << value->dump();
    }
  }
}

TEST(DataLine, TrimsUnicodeSpaceButNotOtherCharacters) {
  EXPECT_EQ(trim_unicode_space(" \t\r\n\xE2\x80\xAF"
                               "a b\xE2\x80\x8B"),
            "a b\xE2\x80\x8B");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x89\xE2\x80\x89"), "");
  EXPECT_EQ(trim_unicode_space("\xC3\xA9"), "\xC3\xA9");
}

// Exactly MAX_NESTING levels of brackets are accepted and one more is rejected. 2000 brackets
// inside a JSON string literal do not count as nesting.
TEST(DataLine, IgnoresValuesNestedBeyondTheLimit) {
  std::string deep =
      "data: " + std::string(MAX_NESTING + 1, '[') + std::string(MAX_NESTING + 1, ']');
  EXPECT_FALSE(parse_data_line(deep).has_value());
  std::string allowed = "data: " + std::string(MAX_NESTING, '[') + std::string(MAX_NESTING, ']');
  EXPECT_TRUE(parse_data_line(allowed).has_value());
  // Brackets inside strings do not count.
  EXPECT_TRUE(parse_data_line("data: \"" + std::string(2000, '[') + "\"").has_value());
}

}  // namespace
}  // namespace qf::sse
