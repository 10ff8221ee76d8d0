// QC editing: a reviewer's correction applied to a pasted report, section by section.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/text.h"
#include "pipeline/instruction.h"

namespace qf {

// The report's known QC sections ("FINDINGS", "IMPRESSION", ...) in their order; lines before
// the first one are dropped. A paste without any known header becomes one FINDINGS section.
std::vector<Section> split_qc_sections(const std::string& report);

struct QcEdit {
  EditPlan plan;
  nlohmann::json change_analysis;  // the stream's change analysis
  nlohmann::json result;           // the QcEditResult of the done event
};

QcEdit run_qc_edit(const std::string& source_report, const std::string& correction,
                   const std::string& request_id);

}  // namespace qf
