/*
 * Tests the rule-based report validator. `run_validator_agents` returns one output per agent, and
 * `results_of` picks out an agent's results by name. The cases cover a report with no findings, a
 * contradiction between the findings and the impression, critical findings with and without a note
 * that they were communicated, lesions with and without a size, and expected statements that are
 * missing. `is_negated` is tested on its own for the negation cues the agents depend on.
 */
#include "core/validator_rules.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

nlohmann::json results_of(const nlohmann::json& outputs, const std::string& agent) {
  for (const auto& o : outputs) {
    // The first output with that agent name is the one used.
    if (o["agent_name"] == agent) return o["results"];
  }
  // A missing agent fails the test, and the empty array returned lets the remaining checks run.
  ADD_FAILURE() << "no output for " << agent;
  return nlohmann::json::array();
}

TEST(ValidatorRules, CleanReportHasNoFindings) {
  auto outputs = run_validator_agents(
      "FINDINGS\nThe lungs are clear. No pleural effusion or pneumothorax.\n\n"
      "IMPRESSION\nNormal chest radiograph.");
  // Five agents must report nothing for a normal chest report.
  for (const char* agent :
       {"clash_agent", "critical_agent", "missing_desc_agent", "obvious_agent", "action_plan"}) {
    EXPECT_TRUE(results_of(outputs, agent).empty()) << agent << ": " << outputs.dump();
  }
}

TEST(ValidatorRules, ClashCriticalMissingSizeAndPlan) {
  auto outputs = run_validator_agents(
      "FINDINGS\nLeft pneumothorax. A nodule in the right upper lobe. No pleural effusion.\n\n"
      "IMPRESSION\nNo pneumothorax.");
  auto clash = results_of(outputs, "clash_agent");
  ASSERT_EQ(clash.size(), 1u);
  // "Left pneumothorax" in the findings contradicts the impression, and the impression sentence is
  // the one reported.
  EXPECT_EQ(clash[0]["sentence"], "No pneumothorax.");
  auto critical = results_of(outputs, "critical_agent");
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_EQ(critical[0]["Critical Finding"], "Pneumothorax");
  // Invalid here: the report does not say the critical finding was communicated.
  EXPECT_EQ(critical[0]["Validity"], "Invalid");
  auto missing = results_of(outputs, "missing_desc_agent");
  ASSERT_EQ(missing.size(), 1u);
  // The nodule has no measurement, so it is flagged. "No pleural effusion" is negated, so it is
  // not flagged.
  EXPECT_EQ(missing[0]["Sentence"], "A nodule in the right upper lobe.");
  auto plan = results_of(outputs, "action_plan");
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_TRUE(plan[0].contains("Action 1"));
  // Two actions are expected, one under each key.
  EXPECT_TRUE(plan[0].contains("Action 2"));
}

TEST(ValidatorRules, CommunicatedCriticalFindingIsValidAndSizedLesionPasses) {
  auto outputs = run_validator_agents(
      "FINDINGS\nAcute subdural haematoma with 4 mm midline shift. The ventricles are compressed. "
      "A 12 mm cyst in the left kidney.\n\nIMPRESSION\nSubdural haematoma. Findings were "
      "communicated to Dr Rao.");
  auto critical = results_of(outputs, "critical_agent");
  ASSERT_FALSE(critical.empty());
  // Every critical item counts as valid once the report says the findings were communicated.
  for (const auto& item : critical) EXPECT_EQ(item["Validity"], "Valid");
  // The cyst is given as 12 mm, so no size is reported missing.
  EXPECT_TRUE(results_of(outputs, "missing_desc_agent").empty());
  EXPECT_TRUE(results_of(outputs, "action_plan").empty());
}

TEST(ValidatorRules, ExpectedStatementsMissing) {
  auto outputs = run_validator_agents("FINDINGS\nThe brain parenchyma is normal.");
  auto obvious = results_of(outputs, "obvious_agent");
  std::vector<std::string> missing;
  for (const auto& item : obvious) missing.push_back(item["Missing Finding"]);
  // A brain report without an impression, or without a statement on the ventricles, gets both
  // reported, in this order.
  EXPECT_EQ(missing, (std::vector<std::string>{"Impression", "Ventricular system"}));
}

TEST(ValidatorRules, NegationCues) {
  struct Case {
    std::string sentence, term;
    bool negated;
  };
  // A cue can come before the term or after it ("is not seen"). "with no effusion" negates
  // effusion but not the pneumothorax named before it.
  const Case cases[] = {
      {"no pneumothorax.", "pneumothorax", true},
      {"pneumothorax is not seen.", "pneumothorax", true},
      {"left pneumothorax with no effusion.", "pneumothorax", false},
      {"left pneumothorax with no effusion.", "effusion", true},
      {"nodule in the apex.", "nodule", false},
  };
  for (const auto& c : cases) {
    // The term's position and length are passed, so the check applies to that one occurrence in
    // the sentence.
    size_t pos = c.sentence.find(c.term);
    EXPECT_EQ(is_negated(c.sentence, pos, c.term.size()), c.negated)
        << c.sentence << " / " << c.term;
  }
}

}  // namespace
}  // namespace qf
