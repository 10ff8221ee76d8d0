// Reading a dictated transcript: patient details, the study, and one finding per statement.
#pragma once

#include <string>
#include <vector>

namespace qf {

struct Finding {
  std::string text;        // the dictated statement, trimmed, without its full stop
  std::string organ;       // display name ("Liver", "Left kidney" uses organ "Kidney"), "" if none
  std::string laterality;  // "left", "right", "bilateral" or ""
  bool negated = false;    // "no ...", "... is normal": a normal statement
  std::vector<std::string> measurements;  // as dictated, e.g. "12 mm", "3.2 x 2.1 cm"
  std::string pathology;                  // the first abnormality word found, e.g. "calculus"
};

struct Dictation {
  int age = 0;                           // 0 when not dictated
  std::string gender;                    // "male", "female", "other" or "" when not dictated
  std::string modality;                  // "CT", "MRI", "XRAY", "USG", "NM" or ""
  std::vector<std::string> study_words;  // body-part words heard, lower case
  std::string history;                   // clinical history sentences, or ""
  std::vector<Finding> findings;
};

struct StudyChoice {
  long long id = 0;  // 0: none
  std::string study_name;
  std::string modality;
};

Dictation read_dictation(const std::string& transcript);

// Picks the study whose name words best match what was dictated; none unless the modality
// was named and at least one body-part word matches.
StudyChoice match_study(const Dictation& dictation, const std::vector<StudyChoice>& studies);

// "CT Abdomen Pelvis Contrast"
std::string study_label(const StudyChoice& study);

// An abnormal finding: affirmed, and naming an abnormality or carrying a measurement.
bool is_abnormal(const Finding& finding);

}  // namespace qf
