/*
 * Turns a sample report into a template: a title, ordered section names and, when the sample has
 * no headers, its lines as observations. derive_template walks the trimmed lines, uses line_header
 * to recognise headers and modality_of_title to tell the title line from a section. Repeated
 * sections collapse because their keys are compared upper-cased. derived_structure then turns the
 * result either into a plain section list or into an editor document with section ids built by
 * section_id.
 */
#include "core/template_derive.h"

#include <cctype>
#include <set>
#include <sstream>

#include "core/text.h"

namespace qf {

namespace {

std::vector<std::string> words_of(const std::string& upper) {
  std::vector<std::string> words;
  std::string word;
  // The appended blank flushes the last word. Any non-alphanumeric byte splits words, so "X-RAY"
  // yields "X" and "RAY".
  for (char c : upper + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      word.push_back(c);
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The header of a line, whole-line or as a capitalised lead-in before a colon.
std::string line_header(const std::string& line) {
  std::string name = header_name(line);
  if (!name.empty()) return name;
  size_t colon = line.find(':');
  // A colon at position 0 leaves no lead-in, so such a line has no header.
  if (colon == std::string::npos || colon == 0) return "";
  return header_name(line.substr(0, colon));
}

}  // namespace

std::string modality_of_title(const std::string& title) {
  // Words are checked in title order and the first match wins, so "CT AND MRI BRAIN" gives "CT".
  // The lone "X" below lets "X-RAY CHEST" give "XRAY".
  for (const std::string& word : words_of(to_upper(title))) {
    if (word == "CT" || word == "HRCT" || word == "CECT" || word == "NCCT") return "CT";
    if (word == "MRI" || word == "MR" || word == "MRA" || word == "MRCP") return "MRI";
    if (word == "XRAY" || word == "X" || word == "RADIOGRAPH" || word == "CXR") return "XRAY";
    if (word == "USG" || word == "ULTRASOUND" || word == "SONOGRAPHY" || word == "DOPPLER") {
      return "USG";
    }
    if (word == "NM" || word == "PET" || word == "SPECT" || word == "SCINTIGRAPHY") return "NM";
  }
  return "";
}

const std::vector<std::string>& default_sections() {
  static const std::vector<std::string> kSections = {"History", "Protocol", "Observations",
                                                     "Impression", "Advice"};
  return kSections;
}

Result<DerivedTemplate> derive_template(const std::string& sample) {
  DerivedTemplate derived;
  std::set<std::string> seen;
  std::vector<std::string> lines;  // the lines that are not headers, trimmed, blank ones left out
  bool first_header = true;
  for (const std::string& raw : split_lines(sample)) {
    std::string line = trim(raw);
    if (line.empty()) continue;
    std::string name = line_header(line);
    if (name.empty()) {
      lines.push_back(line);
      continue;
    }
    // Only a whole header line without a trailing colon ("CT BRAIN") can become the title. "CT
    // BRAIN:" and lead-ins such as "CT: normal" become sections.
    bool whole_line = !header_name(line).empty() && line.back() != ':';
    // first_header is cleared by any header, so a modality header that follows another header is
    // kept as a section.
    if (first_header && whole_line && !modality_of_title(name).empty()) {
      derived.title = name;
      first_header = false;
      continue;
    }
    first_header = false;
    std::string key = to_upper(name);
    // Keys are upper-cased, so "FINDINGS" and "Findings:" both give one "Findings" section, placed
    // where it first appears.
    if (seen.insert(key).second) derived.sections.push_back(title_case(name));
  }
  // Lines that are not headers are kept only in this fallback; when any section was found, they
  // are dropped.
  if (derived.sections.empty()) {
    // A sample holding only a title line still succeeds, with the default sections and an empty
    // observations list.
    if (lines.empty() && derived.title.empty()) {
      return Error{422, "The sample holds no text"};
    }
    derived.sections = default_sections();
    derived.observations = std::move(lines);
  }
  return derived;
}

namespace {

nlohmann::json text_element(const char* type, const std::string& text) {
  return {{"type", type}, {"children", nlohmann::json::array({{{"text", text}}})}};
}

// "Clinical   History" -> "clinical_history".
std::string section_id(const std::string& name) {
  std::string id;
  bool blank = false;
  for (char c : to_lower(name)) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      blank = true;
      continue;
    }
    if (blank && !id.empty()) id.push_back('_');
    blank = false;
    id.push_back(c);
  }
  return id;
}

}  // namespace

nlohmann::json derived_structure(const DerivedTemplate& derived, const std::string& name) {
  // Unset observations mean the sample had headers, so only the section names are stored.
  if (!derived.observations) return {{"sections", derived.sections}};
  nlohmann::json document = nlohmann::json::array();
  document.push_back(
      {{"id", "reportHeader"},
       {"type", "section"},
       {"children", {text_element("reportTitle", name), text_element("reportSubTitle", "")}}});
  for (const std::string& section : derived.sections) {
    nlohmann::json children = nlohmann::json::array({text_element("sectionTitle", section)});
    if (section == "Observations") {
      for (const std::string& line : *derived.observations)
        children.push_back(text_element("p", line));
    }
    // A section with nothing but its title gets one empty paragraph, so the editor has a place to
    // type.
    if (children.size() == 1) children.push_back(text_element("p", ""));
    document.push_back(
        {{"id", section_id(section)}, {"type", "section"}, {"children", std::move(children)}});
  }
  return document;
}

}  // namespace qf
