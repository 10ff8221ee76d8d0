/*
 * Tests for Args, the view of one call's JSON arguments that command parsers read. Each typed
 * lookup returns a Result, and every failure message starts with "invalid args `key` for command
 * `cmd`: " followed by the reason. The tests cover int32 bounds and number forms, the wording of
 * type errors, null versus empty text, channel references bound to the calling window, and
 * arguments that are not an object.
 */
#include <gtest/gtest.h>

#include "bridge/args.h"

namespace qf {
namespace {

// The whole signed range is accepted; -2147483648 is written as -2147483647 - 1 because 2147483648
// does not fit in an int literal. A whole-valued double such as 42.0 passes and 42.5 does not,
// while strings, null and booleans are refused even when they look numeric.
TEST(ArgsTest, Int32AcceptsTheSignedRangeAndRejectsEverythingElse) {
  struct Case {
    Json value;
    bool ok;
    std::int32_t expected;
  };
  const Case cases[] = {
      {0, true, 0},
      {2147483647, true, 2147483647},
      {-2147483648LL, true, -2147483647 - 1},
      {2147483648LL, false, 0},
      {-2147483649LL, false, 0},
      {4294967296ULL, false, 0},
      {42.0, true, 42},  // Pages send every number as a double.
      {42.5, false, 0},
      {"42", false, 0},
      {nullptr, false, 0},
      {true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Json object = {{"reportId", c.value}};
    Args args("open_main_window_with_report", object, "main");
    auto parsed = args.int32("reportId");
    ASSERT_EQ(parsed.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(parsed.value(), c.expected);
    } else {
      // rfind(prefix, 0) == 0 tests that the message starts with the prefix.
      EXPECT_EQ(parsed.error().message.rfind(
                    "invalid args `reportId` for command `open_main_window_with_report`: ", 0),
                0u)
          << parsed.error().message;
    }
  }
}

// The reason states what was found: "the integer 3" for name, and for an array the index of the
// first bad element, so element 1 of ["a", 1]. nullable_string refuses both a number and a missing
// key; only an explicit null counts as none.
TEST(ArgsTest, ErrorsNameTheArgumentAndWhatIsWrong) {
  Json object = {{"name", 3}, {"list", {"a", 1}}, {"flag", "yes"}, {"token", 5}};
  Args args("cmd", object, "main");
  EXPECT_EQ(args.string("missing").error().message,
            "invalid args `missing` for command `cmd`: missing required key `missing`");
  EXPECT_EQ(args.string("name").error().message,
            "invalid args `name` for command `cmd`: expected a string, got the integer 3");
  EXPECT_EQ(args.string_array("list").error().message,
            "invalid args `list` for command `cmd`: expected an array of strings, element 1 is "
            "the integer 1");
  EXPECT_EQ(args.boolean("flag").error().message,
            "invalid args `flag` for command `cmd`: expected a boolean, got a string");
  EXPECT_FALSE(args.nullable_string("token").ok());
  EXPECT_FALSE(args.nullable_string("missing").ok());
}

// null gives nullopt and "" gives an engaged empty string, so a caller can tell the two apart.
TEST(ArgsTest, NullableStringTellsNullFromEmptyText) {
  Json object = {{"none", nullptr}, {"empty", ""}, {"text", "abc"}};
  Args args("stream", object, "main");
  EXPECT_EQ(args.nullable_string("none").value(), std::nullopt);
  EXPECT_EQ(args.nullable_string("empty").value(), std::optional<std::string>(""));
  EXPECT_EQ(args.nullable_string("text").value(), std::optional<std::string>("abc"));
}

// A channel is an object with an integer __channel and a page. The resulting ChannelRef takes its
// window, "floater", from the call and not from the arguments. A string id or a bare number is
// refused.
TEST(ArgsTest, ChannelIsBoundToTheCallingWindowAndPageLoad) {
  Json object = {{"onEvent", {{"__channel", 7}, {"page", "load-1"}}},
                 {"bad", {{"__channel", "7"}, {"page", "load-1"}}},
                 {"plain", 7}};
  Args args("stream_sse_request", object, "floater");
  auto channel = args.channel("onEvent");
  ASSERT_TRUE(channel.ok());
  EXPECT_EQ(channel.value(), (ChannelRef{"floater", "load-1", 7}));
  EXPECT_FALSE(args.channel("bad").ok());
  EXPECT_FALSE(args.channel("plain").ok());
}

// Arguments that are an array rather than an object make each lookup fail with a "not a JSON
// object" reason.
TEST(ArgsTest, ArgumentsThatAreNotAnObjectFailEveryLookup) {
  Json not_object = Json::array();
  Args args("greet", not_object, "main");
  EXPECT_NE(args.string("name").error().message.find("not a JSON object"), std::string::npos);
}

}  // namespace
}  // namespace qf
