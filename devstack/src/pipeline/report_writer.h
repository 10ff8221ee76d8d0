// Template selection and report writing from the findings of a dictation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pipeline/dictation.h"

namespace qf {

struct TemplateInfo {
  int64_t id = 0;
  std::string name;
  std::vector<std::string> sections;  // as stored, e.g. "Clinical Indication"
  std::string protocol;
  bool own = false;         // the user's own template (else a system one)
  bool is_default = false;  // the user's default template
};

// Below this the user is asked to choose.
constexpr double kTemplateConfidenceNeeded = 0.75;

struct TemplateSelection {
  double confidence = 0;
  const TemplateInfo* chosen = nullptr;  // points into the candidates given
  std::string reasoning;
};

// Chooses among the templates of the dictated study (`candidates`).
TemplateSelection select_template(const std::string& transcript,
                                  const std::vector<TemplateInfo>& candidates);

struct Macro {
  int64_t id = 0;
  std::string pathology;
  std::string description;
};

// The user's report preferences; unknown values read as the defaults.
struct WritingPrefs {
  std::string detail_level = "simple";  // "simple" or "enhanced"
  std::string impression = "standard";  // "concise", "standard", "descriptive"
  std::string normals = "standard";     // "brief", "standard", "exhaustive"
  bool advice = true;
};

struct ReportLayout {
  std::vector<std::string> sections;  // template sections; empty: the default layout
  std::string protocol;
  std::string study;  // "CT Abdomen Pelvis Contrast", or "" when unknown
};

struct WrittenReport {
  std::string shell;               // the sections before the findings, composed
  std::string findings_header;     // e.g. "FINDINGS"
  std::vector<std::string> lines;  // one observation line per finding
  std::string observations;        // header line and the observation lines
  std::string impression_advice;   // the sections after the findings, composed
  std::string text;                // the whole report
  std::vector<std::string> tags;   // diagnosis tags of the abnormal findings
  std::vector<const Macro*> macros_used;
};

WrittenReport write_report(const Dictation& dictation, const ReportLayout& layout,
                           const std::vector<Macro>& macros, const WritingPrefs& prefs);

// Sections that a new template for a study of this modality gets.
std::vector<std::string> default_sections(const std::string& modality);

// "NAME:\nbody" blocks joined by blank lines.
std::string compose_sections(const std::vector<std::pair<std::string, std::string>>& sections);

}  // namespace qf
