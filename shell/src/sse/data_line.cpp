#include "sse/data_line.h"

#include <cstdint>

namespace qf::sse {
namespace {

// Length of the white-space character that starts at text[pos], or 0.
std::size_t space_at(std::string_view text, std::size_t pos) {
  auto byte = [&](std::size_t i) -> std::uint8_t {
    return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0;
  };
  std::uint8_t b0 = byte(pos);
  if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  std::uint8_t b1 = byte(pos + 1);
  if (b0 == 0xC2 && (b1 == 0x85 || b1 == 0xA0)) return 2;  // U+0085, U+00A0
  std::uint8_t b2 = byte(pos + 2);
  if (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) return 3;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) &&
      b2 >= 0x80) {
    return 3;  // U+2000..U+200A, U+2028, U+2029, U+202F
  }
  if (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) return 3;  // U+205F
  if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return 3;  // U+3000
  return 0;
}

// Start of the last character of text[0, end): walks back over continuation bytes.
std::size_t last_char_start(std::string_view text, std::size_t end) {
  std::size_t pos = end - 1;
  int steps = 0;
  while (pos > 0 && steps < 3 && (static_cast<std::uint8_t>(text[pos]) & 0xC0) == 0x80) {
    --pos;
    ++steps;
  }
  return pos;
}

// Deepest nesting of arrays and objects in `text`, counting brackets outside strings only. It
// stops counting once the limit is passed.
int nesting_depth(std::string_view text) {
  int depth = 0;
  int deepest = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      if (deepest > MAX_NESTING) return deepest;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = space_at(text, begin);
    if (len == 0) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = last_char_start(text, end);
    if (start < begin || space_at(text, start) != end - start) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::optional<Json> parse_data_line(std::string_view line) {
  std::string_view trimmed = trim_unicode_space(line);
  if (!trimmed.starts_with(DATA_PREFIX)) return std::nullopt;
  std::string_view rest = trimmed.substr(DATA_PREFIX.size());
  if (nesting_depth(rest) > MAX_NESTING) return std::nullopt;
  Json value = Json::parse(rest.begin(), rest.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace qf::sse
