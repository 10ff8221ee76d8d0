// Small text helpers shared by the report rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qf {

std::string trim(std::string_view text);
std::string to_lower(std::string_view text);
std::string to_upper(std::string_view text);
std::vector<std::string> split_lines(std::string_view text);
bool contains(std::string_view haystack, std::string_view needle);

// A section header of report text: a line in capitals (letters, digits, blanks and & / - ( ) ,)
// with at least two letters, at most 60 characters, optionally ending in a colon.
// Answers the header name without the colon, or "" when the line is not a header.
std::string header_name(std::string_view line);

// "CLINICAL INDICATION" -> "Clinical Indication".
std::string title_case(std::string_view text);

// A report split at its header lines; text before the first header has an empty name.
struct Section {
  std::string name;  // upper case as written
  std::string body;  // trimmed
};
std::vector<Section> split_sections(std::string_view report);

// Sentences of a body: split after '.', '!' or '?' followed by a blank, and at line breaks.
std::vector<std::string> split_sentences(std::string_view body);

}  // namespace qf
