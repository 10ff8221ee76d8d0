/*
 * Tests LineSplitter. append adds text, next_line yields each complete line without its "\n" but
 * with any "\r" kept, buffered counts the bytes not yet handed out, and take_rest returns the
 * unterminated tail and empties the buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sse/line_splitter.h"

namespace qf::sse {
namespace {

// Copies each line into a string, then repeats until next_line reports that no complete line is
// left.
std::vector<std::string> drain(LineSplitter& splitter) {
  std::vector<std::string> lines;
  std::string_view line;
  while (splitter.next_line(line)) lines.emplace_back(line);
  return lines;
}

TEST(LineSplitter, CutsLinesAcrossPiecesAndKeepsTheIncompleteLast) {
  LineSplitter splitter;
  splitter.append("data: 1\r\nda");
  // The CR stays in the line, so removing it is left to the callers. The 2 buffered bytes are
  // "da".
  EXPECT_EQ(drain(splitter), (std::vector<std::string>{"data: 1\r"}));
  EXPECT_EQ(splitter.buffered(), 2u);
  splitter.append("ta: 2\n\n: comment\nlast");
  // The empty line between two line feeds comes out as an empty string.
  EXPECT_EQ(drain(splitter), (std::vector<std::string>{"data: 2", "", ": comment"}));
  EXPECT_EQ(splitter.take_rest(), "last");
  EXPECT_EQ(splitter.buffered(), 0u);
  EXPECT_EQ(drain(splitter), std::vector<std::string>{});
}

// The buffer holds the incomplete last line and nothing of the lines already handed out.
TEST(LineSplitter, HoldsOnlyTheIncompleteLine) {
  LineSplitter splitter;
  for (int i = 0; i < 1000; ++i) {
    splitter.append("data: {\"i\":" + std::to_string(i) + "}\nda");
    ASSERT_EQ(drain(splitter).size(), 1u);
    splitter.append("ta");
    ASSERT_EQ(drain(splitter).size(), 0u);
    // 4 is "da" plus "ta". The buffer never grows with the lines already handed out, however many
    // rounds have run.
    EXPECT_EQ(splitter.buffered(), 4u);
    splitter.append(": x\n");
    ASSERT_EQ(drain(splitter), (std::vector<std::string>{"data: x"}));
  }
}

// 100000 appends of one byte each must not produce a partial line before the line feed arrives.
TEST(LineSplitter, LongLineInSingleBytesComesOutWhole) {
  const std::string line(100000, 'x');
  LineSplitter splitter;
  for (char c : line) {
    splitter.append(std::string_view(&c, 1));
    ASSERT_TRUE(drain(splitter).empty());
  }
  splitter.append("\nnext");
  EXPECT_EQ(drain(splitter), std::vector<std::string>{line});
  EXPECT_EQ(splitter.take_rest(), "next");
}

}  // namespace
}  // namespace qf::sse
