/*
 * Byte-wise ASCII helpers for report text: trimming, case changes, splitting into lines, sections
 * and sentences, and header detection. header_name is the single test for a header line;
 * split_sections and template derivation both rely on it. split_lines feeds both line-based
 * passes. Every cctype call casts its byte to unsigned char first.
 */
#include "core/text.h"

#include <cctype>

namespace qf {

std::string trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string to_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Using `<=` yields a final piece after a trailing newline, so "a\n" gives "a" and "", and empty
  // text gives one empty line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    // Drops the carriage return of CRLF line endings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::string header_name(std::string_view line) {
  std::string text = trim(line);
  // Only one trailing colon is removed before the checks, so "IMPRESSION:" answers "IMPRESSION".
  if (!text.empty() && text.back() == ':') text = trim(text.substr(0, text.size() - 1));
  if (text.empty() || text.size() > 60) return "";
  int letters = 0;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      // Any lowercase letter disqualifies the line, so "Impression" is body text.
      if (std::islower(u)) return "";
      ++letters;
    } else if (!std::isdigit(u) && c != ' ' && c != '&' && c != '/' && c != '-' && c != '(' &&
               c != ')' && c != ',') {
      return "";
    }
  }
  // At least two letters are needed, so "A" or "12" is not a header.
  return letters >= 2 ? text : "";
}

std::string title_case(std::string_view text) {
  std::string out;
  bool start = true;
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    out.push_back(static_cast<char>(start ? std::toupper(u) : std::tolower(u)));
    // A letter is capitalised after any non-letter, so "X-RAY/CT" becomes "X-Ray/Ct".
    start = !std::isalpha(u);
  }
  return out;
}

std::vector<Section> split_sections(std::string_view report) {
  std::vector<Section> sections;
  Section current;
  std::string body;
  bool any = false;
  auto flush = [&] {
    current.body = trim(body);
    // Text before the first header forms an unnamed section only if it is not blank. Once a header
    // has been seen, every section is kept, even one with an empty body.
    if (any || !current.body.empty()) sections.push_back(current);
    body.clear();
  };
  for (const std::string& line : split_lines(report)) {
    std::string name = header_name(line);
    if (!name.empty()) {
      flush();
      current = Section{to_upper(name), ""};
      any = true;
    } else {
      body += line;
      body += '\n';
    }
  }
  flush();
  return sections;
}

std::vector<std::string> split_sentences(std::string_view body) {
  std::vector<std::string> out;
  std::string current;
  auto push = [&] {
    std::string s = trim(current);
    if (!s.empty()) out.push_back(s);
    current.clear();
  };
  for (size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\n') {
      push();
      continue;
    }
    current.push_back(c);
    bool end_mark = c == '.' || c == '!' || c == '?';
    // A full stop between digits ("3.5 cm") does not end a sentence.
    if (end_mark && (i + 1 == body.size() || body[i + 1] == ' ' || body[i + 1] == '\n')) push();
  }
  push();
  return out;
}

}  // namespace qf
