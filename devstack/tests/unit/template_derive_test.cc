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
  EXPECT_EQ(derived->sections, (std::vector<std::string>{"Clinical Indication", "Technique",
                                                         "Findings", "Impression"}));
}

TEST(TemplateDerive, FirstHeaderWithoutModalityIsASection) {
  auto derived = derive_template("HISTORY\nfall\nIMPRESSION\nok");
  ASSERT_TRUE(derived.ok());
  EXPECT_EQ(derived->title, "");
  EXPECT_EQ(derived->sections, (std::vector<std::string>{"History", "Impression"}));
}

TEST(TemplateDerive, SampleWithoutHeadersIsRejected) {
  auto derived = derive_template("The lungs are clear.\nNo effusion.");
  ASSERT_FALSE(derived.ok());
  EXPECT_EQ(derived.error().status, 422);
}

TEST(TemplateDerive, ModalityOfTitle) {
  EXPECT_EQ(modality_of_title("MRI LUMBAR SPINE"), "MRI");
  EXPECT_EQ(modality_of_title("X-RAY CHEST PA"), "XRAY");
  EXPECT_EQ(modality_of_title("USG WHOLE ABDOMEN"), "USG");
  EXPECT_EQ(modality_of_title("DISCHARGE SUMMARY"), "");
}

}  // namespace
}  // namespace qf
