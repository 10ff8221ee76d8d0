// The rule that turns one line of an event stream into the value sent to the page.
#pragma once

#include <optional>
#include <string_view>

#include "bridge/json.h"

namespace qf::sse {

// The prefix of a data line: lower case, one space.
inline constexpr std::string_view DATA_PREFIX = "data: ";

// Values nested deeper than this are ignored like unparsable ones. The backend's events are a
// few levels deep; the limit keeps a hostile line from exhausting the stack when it is written
// out again.
inline constexpr int MAX_NESTING = 512;

// Removes Unicode white space (the White_Space property, which includes tab, carriage return and
// line feed) from both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

// The JSON value of a data line: the trimmed line must begin with "data: " and the rest must be
// exactly one JSON value. Anything else (event, id and comment lines, blank lines, "data:" without
// the space, text that is not JSON) yields nothing.
std::optional<Json> parse_data_line(std::string_view line);

}  // namespace qf::sse
