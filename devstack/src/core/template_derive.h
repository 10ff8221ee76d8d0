// Derives a template (title and section names) from a sample report's capitalised headers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace qf {

struct DerivedTemplate {
  std::string title;                  // the study line of the sample, "" when there is none
  std::vector<std::string> sections;  // title case, in order, without repeats
  // Set when the sample has no section headers: the template then has the default sections
  // and keeps the sample's lines (its title line left out) under Observations.
  std::optional<std::vector<std::string>> observations;
};

// The sections of a template that names none of its own.
const std::vector<std::string>& default_sections();

// Headers are lines in capitals ("FINDINGS", "IMPRESSION:") or a capitalised lead-in
// before a colon ("IMPRESSION: No acute abnormality."). A first capitalised line that names
// an imaging modality and precedes every other header is the sample's title, not a section.
// A sample without any header gets the default sections with its text under Observations;
// only a sample without any text is an error (422).
Result<DerivedTemplate> derive_template(const std::string& sample);

// The stored structure of a derived template named `name`: {"sections": [...]} for a sample
// with headers; for one without, the editor document (a header section with the name, then
// one section per default section name) with the sample's lines as paragraphs of Observations,
// so that the text shows where the template is edited.
nlohmann::json derived_structure(const DerivedTemplate& derived, const std::string& name);

// The modality a title names ("CT", "MRI", "XRAY", "USG", "NM"), or "" when none.
std::string modality_of_title(const std::string& title);

}  // namespace qf
