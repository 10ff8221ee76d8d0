/*
 * Parameterised tests run one fixed report through split_sections and then interpret_instruction,
 * and check the plan's execution path, change type and affected sections for many phrasings of an
 * edit. When a case gives a non-empty expected body, the named section in plan.sections must also
 * hold exactly that text after the edit. Two more tests cover other cases. Vague, whole-report or
 * punctuation-only instructions must set redirect and leave every section body as split. Word
 * replacement must respect word boundaries and keep the leading capital of the word it replaces.
 */
#include "pipeline/instruction.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

// Four headed sections separated by blank lines; the second FINDINGS line holds two sentences, so
// removing one sentence must keep the rest of that line.
const char* kReport =
    "CLINICAL INDICATION:\nRight flank pain.\n\n"
    "FINDINGS:\nLiver is normal in size.\nThe spleen is normal. Left kidney shows a 6 mm "
    "calculus.\nNo free fluid.\n\n"
    "IMPRESSION:\n1. Left kidney calculus measuring 6 mm, non-obstructing.\n\n"
    "ADVICE:\nUrology consultation is advised.";

// One table row; section and body are only consulted when body is non-empty.
struct Case {
  const char* name;
  const char* instruction;
  const char* path;
  const char* change_type;
  // Compared as a whole vector, so both order and count of the expected section names matter.
  std::vector<std::string> affected;
  const char* section;  // a section to check afterwards
  const char* body;     // its expected body ("" to skip)
};

class InstructionTest : public testing::TestWithParam<Case> {};

TEST_P(InstructionTest, Plans) {
  const Case& c = GetParam();
  auto sections = split_sections(kReport);
  EditPlan plan = interpret_instruction(sections, c.instruction);
  EXPECT_EQ(plan.execution_path, c.path);
  EXPECT_EQ(plan.change_type, c.change_type);
  EXPECT_EQ(plan.affected_sections, c.affected);
  // An empty expected body skips the section check, so such rows may leave section empty as well.
  if (*c.body) {
    bool found = false;
    for (const auto& s : plan.sections) {
      // Every section carrying the name is checked, and found fails the test if none exists.
      if (s.name != c.section) continue;
      found = true;
      EXPECT_EQ(s.body, c.body);
    }
    EXPECT_TRUE(found) << c.section;
  }
}

// The last argument makes each Case's name the test name, so names must be unique identifiers.
// Worked expectations include these: an added impression item is numbered "2." after the existing
// "1." and gets a capital and a full stop. A "mention" with no section named goes to FINDINGS.
// Removing a sentence that matches nothing gives no_change with an empty affected list. Replacing
// a kidney's side also touches IMPRESSION, because the kidney appears there too.
INSTANTIATE_TEST_SUITE_P(
    Phrasings, InstructionTest,
    testing::Values(
        Case{"add_to_impression",
             "add mild small vessel change to impression",
             "surgical",
             "add",
             {"IMPRESSION"},
             "IMPRESSION",
             "1. Left kidney calculus measuring 6 mm, non-obstructing.\n2. Mild small vessel "
             "change."},
        Case{"add_to_alias",
             "Please add hepatic steatosis in the conclusion.",
             "surgical",
             "add",
             {"IMPRESSION"},
             "",
             ""},
        Case{"mention_goes_to_findings",
             "mention no prior for comparison",
             "surgical",
             "add",
             {"FINDINGS"},
             "FINDINGS",
             "Liver is normal in size.\nThe spleen is normal. Left kidney shows a 6 mm "
             "calculus.\nNo free fluid.\nNo prior for comparison."},
        Case{"remove_sentence",
             "remove the sentence about the spleen",
             "surgical",
             "remove",
             {"FINDINGS"},
             "FINDINGS",
             "Liver is normal in size.\nLeft kidney shows a 6 mm calculus.\nNo free fluid."},
        Case{"remove_from_section",
             "delete urology from advice",
             "surgical",
             "remove",
             {"ADVICE"},
             "ADVICE",
             ""},
        Case{"remove_nothing",
             "remove the sentence about the pancreas",
             "no_change",
             "remove",
             {},
             "",
             ""},
        // The laterality follows the kidney wherever the report mentions it.
        Case{"replace_in_scope",
             "change left to right in the kidney finding",
             "surgical",
             "replace",
             {"FINDINGS", "IMPRESSION"},
             "FINDINGS",
             "Liver is normal in size.\nThe spleen is normal. Right kidney shows a 6 mm "
             "calculus.\nNo free fluid."},
        Case{"replace_everywhere",
             "replace 6 mm with 7 mm",
             "surgical",
             "replace",
             {"FINDINGS", "IMPRESSION"},
             "",
             ""},
        Case{"instead_of",
             "say hepatic instead of liver",
             "surgical",
             "replace",
             {"FINDINGS"},
             "FINDINGS",
             ""},
        Case{"set_section",
             "change the advice to no follow-up needed",
             "surgical",
             "replace",
             {"ADVICE"},
             "ADVICE",
             "No follow-up needed."},
        Case{"shorten",
             "make the impression shorter",
             "surgical",
             "shorten",
             {"IMPRESSION"},
             "IMPRESSION",
             "1. Left kidney calculus measuring 6 mm."},
        Case{"template",
             "use the CT KUB template",
             "full_rebuild",
             "template_change",
             {"CLINICAL INDICATION", "FINDINGS", "IMPRESSION", "ADVICE"},
             "",
             ""},
        Case{"clean",
             "rewrite the whole report",
             "clean_report",
             "rewrite",
             {"CLINICAL INDICATION", "FINDINGS", "IMPRESSION", "ADVICE"},
             "",
             ""},
        Case{"scratch",
             "start from scratch please",
             "clean_report",
             "rewrite",
             {"CLINICAL INDICATION", "FINDINGS", "IMPRESSION", "ADVICE"},
             "",
             ""}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Each non-empty instruction must come back flagged redirect with bodies untouched; the empty
// instruction instead must give no_change, and its redirect flag is not checked.
TEST(InstructionRedirect, UnclearOrBroadInstructionsRebuildWithoutEditing) {
  auto sections = split_sections(kReport);
  for (const char* instruction :
       {"make it sound friendlier", "make the report shorter", "replace . with !", ""}) {
    EditPlan plan = interpret_instruction(sections, instruction);
    if (*instruction == 0) {
      EXPECT_EQ(plan.execution_path, "no_change");
      continue;
    }
    EXPECT_TRUE(plan.redirect) << instruction;
    // Index-wise comparison relies on plan.sections keeping the order and count of the split
    // input.
    for (size_t i = 0; i < sections.size(); ++i) EXPECT_EQ(plan.sections[i].body, sections[i].body);
  }
}

// "Cleft" contains "left" but must stay as it is; "Left" becomes "Right" and "left" becomes
// "right".
TEST(InstructionReplace, KeepsWholeWordsAndLeadingCapitals) {
  auto sections = split_sections("FINDINGS:\nLeft kidney normal. Cleft noted on the left.");
  EditPlan plan = interpret_instruction(sections, "change left to right");
  EXPECT_EQ(plan.sections[0].body, "Right kidney normal. Cleft noted on the right.");
}

}  // namespace
}  // namespace qf
