/*
 * Applies a reviewer's spoken correction to a pasted report and packages the outcome as JSON.
 * split_qc_sections turns the paste into known QC sections and interpret_instruction plans the
 * edit on them. run_qc_edit decides whether the plan is escalated; if it is, the original sections
 * come back unchanged. It then builds the change analysis and a per-section result with a
 * "changed" flag, and runs the validator agents over the composed edited report. Only clash and
 * missing-size results from those agents become critic issues.
 */
#include "pipeline/qc_edit.h"

#include <algorithm>

#include "core/validator_rules.h"

namespace qf {

namespace {

const std::vector<std::string> kKnown = {
    "CLINICAL INDICATION", "HISTORY",    "TECHNIQUE",  "PROTOCOL", "VIEW", "FINDINGS",
    "OBSERVATIONS",        "CONCLUSION", "IMPRESSION", "ADVICE"};

std::string known_header(const std::string& line) {
  std::string name = to_upper(trim(line));
  // A trailing colon is dropped so "findings:" and "FINDINGS" both give "FINDINGS"; a line with
  // text after the colon never matches, so a header must stand alone on its line.
  if (!name.empty() && name.back() == ':') name = trim(name.substr(0, name.size() - 1));
  return std::find(kKnown.begin(), kKnown.end(), name) != kKnown.end() ? name : "";
}

// Problems a second reader would flag in the edited report.
std::vector<std::string> critic_issues(const std::string& text) {
  std::vector<std::string> issues;
  // Each agent object carries "agent_name" and a "results" array; results of agents with any other
  // name are ignored.
  for (const auto& agent : run_validator_agents(text)) {
    const std::string name = agent.value("agent_name", "");
    for (const auto& item : agent["results"]) {
      if (name == "clash_agent") {
        issues.push_back("Findings/impression clash: " + item.value("reason", ""));
      } else if (name == "missing_desc_agent") {
        issues.push_back("Missing size: " + item.value("Sentence", ""));
      }
    }
  }
  return issues;
}

}  // namespace

std::vector<Section> split_qc_sections(const std::string& report) {
  std::vector<Section> sections;
  bool any = false;
  for (const auto& line : split_lines(report)) {
    std::string header = known_header(line);
    if (!header.empty()) {
      any = true;
      // Erasing and re-adding moves the section to the end: FINDINGS, IMPRESSION, FINDINGS yields
      // IMPRESSION then FINDINGS holding the second body.
      auto same = std::find_if(sections.begin(), sections.end(),
                               [&](const Section& s) { return s.name == header; });
      // A repeated header keeps the last body, as the reviewer's screen reads it.
      if (same != sections.end()) sections.erase(same);
      sections.push_back({header, ""});
    } else if (any) {
      // `any` is only set after a push, so sections.back() exists here; lines before the first
      // header are dropped.
      sections.back().body += (sections.back().body.empty() ? "" : "\n") + line;
    }
  }
  for (auto& s : sections) s.body = trim(s.body);
  // A paste with no known header becomes a single trimmed FINDINGS section, and an empty or blank
  // paste gives no sections at all.
  if (!any && !trim(report).empty()) sections.push_back({"FINDINGS", trim(report)});
  return sections;
}

QcEdit run_qc_edit(const std::string& source_report, const std::string& correction,
                   const std::string& request_id) {
  QcEdit edit;
  std::vector<Section> before = split_qc_sections(source_report);
  edit.plan = interpret_instruction(before, correction);
  const EditPlan& plan = edit.plan;
  // Rebuilds and edits that cannot be made section by section are not done here: the reviewer
  // gets the report back unchanged with the reason, and splits the correction.
  bool escalated = plan.redirect || plan.execution_path == "full_rebuild" ||
                   plan.execution_path == "clean_report";
  // Both redirects and rebuild paths are reported as "full_rebuild", so a "clean_report" plan
  // never reaches the caller under its own name.
  std::string path = escalated ? "full_rebuild" : plan.execution_path;
  // When escalated, `after` is the split source itself, so every "changed" flag below is false.
  const std::vector<Section>& after = escalated ? before : plan.sections;
  std::vector<std::string> affected =
      escalated ? std::vector<std::string>{} : plan.affected_sections;

  // Without a reason, the count is used: two affected sections give "Edit 2 section(s) named by
  // the correction."; an escalated plan gives 0.
  edit.change_analysis = {
      {"change_type", plan.change_type},
      {"execution_path", path},
      {"affected_sections", affected},
      {"reasoning", plan.reason.empty() ? "Edit " + std::to_string(affected.size()) +
                                              " section(s) named by the correction."
                                        : plan.reason}};
  nlohmann::json sections = nlohmann::json::array();
  // "changed" compares each section's body with the body at the same position in the split source
  // report.
  for (size_t i = 0; i < after.size(); ++i) {
    sections.push_back({{"name", after[i].name},
                        {"body", after[i].body},
                        {"changed", after[i].body != before[i].body}});
  }
  // The critic reads the composed edited report, which is the unchanged source when escalated.
  auto issues = critic_issues(compose_report(after));
  edit.result = {{"request_id", request_id},
                 {"sections", sections},
                 {"extras",
                  {{"change_type", plan.change_type},
                   {"execution_path", path},
                   {"reason", edit.change_analysis["reasoning"]}}},
                 {"critic_passed", issues.empty()},
                 {"critic_issues", issues},
                 {"escalated_to_full", escalated},
                 {"diagnosis_tags", nlohmann::json::array()}};
  return edit;
}

}  // namespace qf
