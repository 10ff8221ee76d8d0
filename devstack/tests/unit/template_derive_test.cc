/*
 * Tests `derive_template`, which reads a pasted sample report and returns its title, its section
 * names and, when there are no headers, its text lines. Lines in capitals are read as headers and
 * renamed in title case, and a header repeated later counts once. A first line in capitals becomes
 * the title only when `modality_of_title` finds a modality in it. A sample without headers gets
 * the five default sections, with its text kept as observations. `derived_structure` then turns
 * the result into either a plain section list or a full document tree.
 */
#include "core/template_derive.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(TemplateDerive, TitleSectionsAndInlineHeaders) {
  const std::string sample =
      "CT BRAIN PLAIN\n"
      "\n"
      "CLINICAL INDICATION:\n"
      "Headache for two weeks.\n"
      "TECHNIQUE\n"
      "Axial sections.\n"
      "FINDINGS: No haemorrhage. The ventricles are normal.\n"
      "IMPRESSION:\n"
      "Normal study.\n"
      "Findings\n"   // not capitals: body text, not a header
      "FINDINGS\n";  // repeated header counts once
  auto derived = derive_template(sample);
  ASSERT_TRUE(derived.ok()) << derived.error().detail;
  EXPECT_EQ(derived->title, "CT BRAIN PLAIN");
  // "FINDINGS: No haemorrhage..." counts as an inline header, and the second "FINDINGS" is dropped
  // as a repeat.
  EXPECT_EQ(derived->sections, (std::vector<std::string>{"Clinical Indication", "Technique",
                                                         "Findings", "Impression"}));
}

TEST(TemplateDerive, FirstHeaderWithoutModalityIsASection) {
  // "HISTORY" has no modality, so it is the first section and not the title.
  auto derived = derive_template("HISTORY\nfall\nIMPRESSION\nok");
  ASSERT_TRUE(derived.ok());
  EXPECT_EQ(derived->title, "");
  EXPECT_EQ(derived->sections, (std::vector<std::string>{"History", "Impression"}));
}

TEST(TemplateDerive, SampleWithoutHeadersGetsTheDefaultSections) {
  const std::vector<std::string> defaults = {"History", "Protocol", "Observations", "Impression",
                                             "Advice"};
  struct Case {
    const char* name;
    const char* sample;
    const char* title;
    std::vector<std::string> observations;
  };
  // Observation lines are trimmed and blank lines are dropped. A title line is not an observation.
  // Labels that are not in capitals stay body text.
  const Case cases[] = {
      {"prose",
       "The lungs are clear.\n\n  No effusion.  \n",
       "",
       {"The lungs are clear.", "No effusion."}},
      {"a title and prose", "CT CHEST\nThe lungs are clear.", "CT CHEST", {"The lungs are clear."}},
      {"lower-case labels",
       "Findings: clear lungs.\nImpression: normal.",
       "",
       {"Findings: clear lungs.", "Impression: normal."}},
      {"a title alone", "USG ABDOMEN", "USG ABDOMEN", {}},
  };
  for (const auto& c : cases) {
    auto derived = derive_template(c.sample);
    ASSERT_TRUE(derived.ok()) << c.name << ": " << derived.error().detail;
    EXPECT_EQ(derived->title, c.title) << c.name;
    EXPECT_EQ(derived->sections, defaults) << c.name;
    ASSERT_TRUE(derived->observations.has_value()) << c.name;
    EXPECT_EQ(*derived->observations, c.observations) << c.name;
  }
}

TEST(TemplateDerive, SampleWithoutTextIsRejected) {
  for (const char* sample : {"", " \n\t\n"}) {
    auto derived = derive_template(sample);
    ASSERT_FALSE(derived.ok());
    // A sample that is empty or whitespace only is refused with status 422.
    EXPECT_EQ(derived.error().status, 422);
  }
}

TEST(TemplateDerive, StructureIsTheSectionListWhenTheSampleHasHeaders) {
  auto derived = derive_template("HISTORY\nfall\nIMPRESSION\nok");
  ASSERT_TRUE(derived.ok());
  // When headers were found, there are no observations.
  EXPECT_FALSE(derived->observations.has_value());
  EXPECT_EQ(derived_structure(*derived, "x"),
            nlohmann::json({{"sections", {"History", "Impression"}}}));
}

TEST(TemplateDerive, StructureWithoutHeadersHoldsTheTextUnderObservations) {
  auto derived = derive_template("Liver normal.\nSpleen normal.");
  ASSERT_TRUE(derived.ok());
  // The second argument gives the title text, because this sample has no title of its own.
  nlohmann::json doc = derived_structure(*derived, "Pasted template");
  ASSERT_TRUE(doc.is_array());
  ASSERT_EQ(doc.size(), 6u);  // the header section and the five default sections
  auto text_of = [](const nlohmann::json& element) {
    return element["children"][0]["text"].get<std::string>();
  };
  EXPECT_EQ(doc[0]["id"], "reportHeader");
  EXPECT_EQ(doc[0]["children"][0]["type"], "reportTitle");
  EXPECT_EQ(text_of(doc[0]["children"][0]), "Pasted template");
  EXPECT_EQ(doc[0]["children"][1]["type"], "reportSubTitle");
  const char* ids[] = {"history", "protocol", "observations", "impression", "advice"};
  for (size_t i = 1; i < doc.size(); ++i) {
    const auto& section = doc[i];
    EXPECT_EQ(section["type"], "section");
    EXPECT_EQ(section["id"], ids[i - 1]);
    EXPECT_EQ(section["children"][0]["type"], "sectionTitle");
    EXPECT_EQ(text_of(section["children"][0]), derived->sections[i - 1]);
    std::vector<std::string> paragraphs;
    for (size_t k = 1; k < section["children"].size(); ++k) {
      EXPECT_EQ(section["children"][k]["type"], "p");
      paragraphs.push_back(text_of(section["children"][k]));
    }
    // Each observation line is its own paragraph. The other default sections each hold one empty
    // paragraph.
    if (section["id"] == "observations") {
      EXPECT_EQ(paragraphs, (std::vector<std::string>{"Liver normal.", "Spleen normal."}));
    } else {
      EXPECT_EQ(paragraphs, std::vector<std::string>{""}) << section["id"];
    }
  }
}

TEST(TemplateDerive, ModalityOfTitle) {
  EXPECT_EQ(modality_of_title("MRI LUMBAR SPINE"), "MRI");
  // The dash in "X-RAY" is dropped from the returned modality.
  EXPECT_EQ(modality_of_title("X-RAY CHEST PA"), "XRAY");
  EXPECT_EQ(modality_of_title("USG WHOLE ABDOMEN"), "USG");
  EXPECT_EQ(modality_of_title("DISCHARGE SUMMARY"), "");
}

}  // namespace
}  // namespace qf
