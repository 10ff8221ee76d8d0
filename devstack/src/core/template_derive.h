// Derives a template (title and section names) from a sample report's capitalised headers.
#pragma once

#include <string>
#include <vector>

#include "core/result.h"

namespace qf {

struct DerivedTemplate {
  std::string title;                  // the study line of the sample, "" when there is none
  std::vector<std::string> sections;  // title case, in order, without repeats
};

// Headers are lines in capitals ("FINDINGS", "IMPRESSION:") or a capitalised lead-in
// before a colon ("IMPRESSION: No acute abnormality."). A first capitalised line that names
// an imaging modality and precedes every other header is the sample's title, not a section.
// A sample without any header is an error (422).
Result<DerivedTemplate> derive_template(const std::string& sample);

// The modality a title names ("CT", "MRI", "XRAY", "USG", "NM"), or "" when none.
std::string modality_of_title(const std::string& title);

}  // namespace qf
