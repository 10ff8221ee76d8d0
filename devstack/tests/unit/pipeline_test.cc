/*
 * Unit tests cover the dictation reader, study matching, template selection, the report writer, QC
 * section splitting and the QC edit critic. read_dictation must produce exactly one finding per
 * statement, with organ, laterality, negation, pathology and normalised measurements. It must also
 * pull gender, age, modality and history out of the text without turning them into findings. Later
 * tests feed its output to match_study and write_report, and check select_template's confidence
 * against kTemplateConfidenceNeeded.
 */
#include <gtest/gtest.h>

#include "pipeline/dictation.h"
#include "pipeline/qc_edit.h"
#include "pipeline/report_writer.h"

namespace qf {
namespace {

// Expected fields for a single-statement dictation; an empty string means the field must be empty.
struct FindingCase {
  const char* sentence;
  const char* organ;
  const char* laterality;
  bool negated;
  const char* pathology;
  std::vector<std::string> measurements;
};

TEST(Dictation, ReadsOneFindingPerStatement) {
  // Worth noting: "No hydronephrosis." is negated with no organ, "The spleen is normal." also
  // counts as negated, "3.2 by 2.1 cm" becomes "3.2 x 2.1 cm" and plural "effusions" becomes
  // "effusion".
  const std::vector<FindingCase> cases = {
      {"Left kidney shows a 6 mm calculus.", "Kidney", "left", false, "calculus", {"6 mm"}},
      {"No hydronephrosis.", "", "", true, "", {}},
      {"Liver is enlarged with no focal lesion.", "Liver", "", false, "enlarged", {}},
      {"The spleen is normal.", "Spleen", "", true, "", {}},
      {"Right ovarian cyst measuring 3.2 by 2.1 cm.",
       "Ovary",
       "right",
       false,
       "cyst",
       {"3.2 x 2.1 cm"}},
      {"Gallbladder shows sludge.", "Gallbladder", "", false, "sludge", {}},
      {"Bilateral pleural effusions.", "Pleura", "bilateral", false, "effusion", {}},
  };
  for (const auto& c : cases) {
    Dictation d = read_dictation(c.sentence);
    // ASSERT returns from the test, so the first sentence that does not give exactly one finding
    // hides the cases after it.
    ASSERT_EQ(d.findings.size(), 1u) << c.sentence;
    const Finding& f = d.findings[0];
    EXPECT_EQ(f.organ, c.organ) << c.sentence;
    EXPECT_EQ(f.laterality, c.laterality) << c.sentence;
    EXPECT_EQ(f.negated, c.negated) << c.sentence;
    EXPECT_EQ(f.pathology, c.pathology) << c.sentence;
    EXPECT_EQ(f.measurements, c.measurements) << c.sentence;
  }
}

TEST(Dictation, SeparatesPatientStudyAndHistoryFromFindings) {
  // The history sentence keeps its full stop, and only "Liver is normal." may remain as a finding.
  Dictation d = read_dictation(
      "Patient is female. Study: USG Abdomen. 42 year old. History of pain. Liver is normal.");
  EXPECT_EQ(d.gender, "female");
  EXPECT_EQ(d.age, 42);
  EXPECT_EQ(d.modality, "USG");
  EXPECT_EQ(d.history, "History of pain.");
  ASSERT_EQ(d.findings.size(), 1u);
  EXPECT_EQ(d.findings[0].organ, "Liver");
  // "female" is not read as "male".
  EXPECT_EQ(read_dictation("A female patient.").gender, "female");
  EXPECT_EQ(read_dictation("Liver normal.").gender, "");
}

TEST(Dictation, MatchesTheStudyOnlyWithModalityAndBodyPart) {
  // An id of 0 below means no study matched. A body part without a modality, or a modality without
  // a body part, must both give 0. "head" must map to Brain Plain and "Ultrasound" to the USG
  // study.
  const std::vector<StudyChoice> studies = {{1, "Brain Plain", "CT"},
                                            {2, "Brain Contrast", "CT"},
                                            {3, "Abdomen Pelvis Contrast", "CT"},
                                            {4, "Abdomen", "USG"},
                                            {5, "Brain", "MRI"}};
  const std::vector<std::pair<const char*, int64_t>> cases = {
      {"CT head plain.", 1}, {"CT brain with contrast.", 2},
      {"CT abdomen.", 3},    {"Ultrasound of the abdomen.", 4},
      {"MRI brain.", 5},     {"Abdomen looks fine.", 0},
      {"CT scan.", 0},
  };
  for (const auto& [text, id] : cases)
    EXPECT_EQ(match_study(read_dictation(text), studies).id, id) << text;
}

TEST(TemplateSelection, ConfidenceFollowsHowClearTheChoiceIs) {
  // The two trailing flags separate the user's own templates from the user's default, judging by
  // the expectations below.
  TemplateInfo plain{1, "MRI Brain Plain", {}, "", false, false};
  TemplateInfo stroke{2, "MRI Brain Stroke Protocol", {}, "", false, false};
  TemplateInfo mine{3, "My brain", {}, "", true, false};
  TemplateInfo mine_default{4, "My default brain", {}, "", true, true};

  // Two templates that fit "mri brain" equally well must leave confidence below the threshold;
  // adding "stroke" must pick id 2 with enough confidence.
  auto tie = select_template("mri brain", {plain, stroke});
  EXPECT_LT(tie.confidence, kTemplateConfidenceNeeded);
  auto named = select_template("mri brain stroke workup", {plain, stroke});
  ASSERT_NE(named.chosen, nullptr);
  EXPECT_EQ(named.chosen->id, 2);
  EXPECT_GE(named.confidence, kTemplateConfidenceNeeded);
  // A template of the user's own beats the shared ones for the same words.
  auto own = select_template("mri brain", {plain, stroke, mine});
  ASSERT_NE(own.chosen, nullptr);
  EXPECT_EQ(own.chosen->id, 3);
  // Among own templates the default one wins; an empty list yields a null choice.
  std::vector<TemplateInfo> with_default = {plain, mine, mine_default};
  EXPECT_EQ(select_template("mri brain", with_default).chosen->id, 4);
  EXPECT_EQ(select_template("mri brain", {}).chosen, nullptr);
}

TEST(ReportWriter, MacroReplacesTheFindingItNames) {
  // The macro's name repeats the dictated finding, so the writer must use the macro's text as the
  // first line. The text must open with an upper-cased FINDINGS header, even though the section
  // list is given in title case.
  Dictation d = read_dictation("MRI brain. Small vessel ischaemic change in the white matter.");
  std::vector<Macro> macros = {
      {7, "Small vessel ischaemic change", "Scattered T2 hyperintense foci."}};
  WrittenReport r = write_report(d, {{"Findings", "Impression"}, "", "MRI Brain"}, macros, {});
  ASSERT_EQ(r.macros_used.size(), 1u);
  EXPECT_EQ(r.macros_used[0]->id, 7);
  EXPECT_EQ(r.lines.front(), "Scattered T2 hyperintense foci.");
  // rfind with position 0 only matches at the start, so this checks that the text begins with the
  // header.
  EXPECT_EQ(r.text.rfind("FINDINGS:\n", 0), 0u);
}

TEST(ReportWriter, NormalStudyHasANormalImpression) {
  Dictation d = read_dictation("CT abdomen. Liver is normal. No free fluid.");
  WritingPrefs prefs;
  prefs.normals = "brief";
  // With brief normals the exact text is expected: headers upper-cased, sections joined by a blank
  // line, and the stock normal impression and advice; an all-normal study carries no tags.
  WrittenReport r = write_report(d, {{"Findings", "Impression", "Advice"}, "", ""}, {}, prefs);
  EXPECT_EQ(r.text,
            "FINDINGS:\nLiver is normal.\nNo free fluid.\n\nIMPRESSION:\nNo significant "
            "abnormality detected.\n\nADVICE:\nNo further imaging is required at this time.");
  EXPECT_TRUE(r.tags.empty());
}

TEST(QcSections, KnownHeadersOnlyAndTheLastRepeatWins) {
  // Only known headers open sections, so "Dr Smith" and "NOTES:" do not. The repeated FINDINGS
  // replaces the earlier one and is expected after IMPRESSION, with body "C.". Text without any
  // header becomes a single FINDINGS section.
  auto sections = split_qc_sections(
      "Dr Smith\nFindings\nA.\nNOTES:\nkept in findings\nImpression:\nB.\nFINDINGS:\nC.");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].name, "IMPRESSION");
  EXPECT_EQ(sections[1].name, "FINDINGS");
  EXPECT_EQ(sections[1].body, "C.");
  auto plain = split_qc_sections("Liver normal.");
  ASSERT_EQ(plain.size(), 1u);
  EXPECT_EQ(plain[0].name, "FINDINGS");
}

TEST(QcEdit, CriticFlagsAnEditThatContradictsTheImpression) {
  // The added pneumothorax contradicts "No pneumothorax." in FINDINGS. The edit must stay
  // surgical, not escalated to full, with the critic failing and listing issues, while the second
  // section still reports a change.
  QcEdit edit = run_qc_edit("FINDINGS:\nNo pneumothorax.\n\nIMPRESSION:\nNo acute finding.",
                            "add small left pneumothorax to impression", "r1");
  EXPECT_EQ(edit.result["escalated_to_full"], false);
  EXPECT_EQ(edit.result["critic_passed"], false);
  ASSERT_FALSE(edit.result["critic_issues"].empty());
  EXPECT_EQ(edit.result["sections"][1]["changed"], true);
}

}  // namespace
}  // namespace qf
