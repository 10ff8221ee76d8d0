// The spoken-instruction interpreter shared by every regeneration and by QC editing: turns
// an instruction into a plan and, for section edits, the edited sections.
#pragma once

#include <string>
#include <vector>

#include "core/text.h"

namespace qf {

struct EditPlan {
  // "surgical" (the sections listed are edited), "no_change" (understood, nothing matched),
  // "full_rebuild" (another template), "clean_report" (a clean rewrite).
  std::string execution_path;
  // "add", "remove", "replace", "shorten", "template_change", "rewrite", "broad", "unknown".
  std::string change_type;
  std::vector<std::string> affected_sections;  // names as in the report
  std::string reason;
  // True when the edit cannot be made section by section (not understood, or it would touch
  // most of the report): the caller rebuilds the whole report instead.
  bool redirect = false;
  std::vector<Section> sections;  // the report after the edit (unchanged unless "surgical")
};

EditPlan interpret_instruction(const std::vector<Section>& sections,
                               const std::string& instruction);

// Report text from sections: "NAME:\nbody" blocks joined by blank lines; a nameless lead-in
// comes first without a header.
std::string compose_report(const std::vector<Section>& sections);

}  // namespace qf
