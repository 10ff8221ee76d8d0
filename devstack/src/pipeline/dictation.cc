/*
 * Reads a free-form dictated transcript into a Dictation and picks the study it names from a
 * catalogue. read_dictation scans the whole lower-cased transcript for age, gender, modality and
 * study words. It then takes each sentence in turn: sentences with a history cue are collected as
 * history, and the rest go through read_finding, which tags an organ, a pathology, a side,
 * negation and measurements. Sentences that only describe the patient or the study are then
 * dropped by is_metadata. match_study compares the stored study_words with each catalogue name of
 * the same modality, so read_dictation must run first.
 */
#include "pipeline/dictation.h"

#include <algorithm>
#include <regex>
#include <set>
#include <utility>

#include "core/text.h"

namespace qf {

namespace {

// Organ words as dictated, longest first where one contains another ("gallbladder" before
// "bladder"), with the name used in the report.
const std::vector<std::pair<const char*, const char*>> kOrgans = {
    {"gallbladder", "Gallbladder"},
    {"gall bladder", "Gallbladder"},
    {"common bile duct", "Common bile duct"},
    {"bile duct", "Biliary tree"},
    {"cbd", "Common bile duct"},
    {"urinary bladder", "Urinary bladder"},
    {"bladder", "Urinary bladder"},
    {"liver", "Liver"},
    {"hepatic", "Liver"},
    {"spleen", "Spleen"},
    {"pancreas", "Pancreas"},
    {"kidney", "Kidney"},
    {"renal", "Kidney"},
    {"ureter", "Ureter"},
    {"adrenal", "Adrenal gland"},
    {"prostate", "Prostate"},
    {"uterus", "Uterus"},
    {"ovary", "Ovary"},
    {"ovarian", "Ovary"},
    {"splenic", "Spleen"},
    {"pancreatic", "Pancreas"},
    {"ovaries", "Ovaries"},
    {"appendix", "Appendix"},
    {"bowel", "Bowel"},
    {"colon", "Colon"},
    {"aorta", "Aorta"},
    {"lymph node", "Lymph nodes"},
    {"pleura", "Pleura"},
    {"pleural", "Pleura"},
    {"lung", "Lungs"},
    {"heart", "Heart"},
    {"cardiac", "Heart"},
    {"mediastin", "Mediastinum"},
    {"ventricle", "Ventricles"},
    {"ventricular system", "Ventricles"},
    {"white matter", "Brain parenchyma"},
    {"brain", "Brain parenchyma"},
    {"thyroid", "Thyroid"},
    {"vertebra", "Spine"},
    {"disc", "Intervertebral discs"},
    {"spine", "Spine"},
    {"meniscus", "Menisci"},
    {"ligament", "Ligaments"},
    {"sinus", "Paranasal sinuses"},
    {"breast", "Breast"},
    {"testis", "Testis"},
    {"bone", "Bones"},
};

// Words that name an abnormality.
const std::vector<const char*> kPathologies = {
    "calculus",       "calculi",         "stone",        "cyst",
    "mass",           "lesion",          "nodule",       "effusion",
    "fatty",          "steatosis",       "hepatomegaly", "splenomegaly",
    "hydronephrosis", "fracture",        "infarct",      "haemorrhage",
    "hemorrhage",     "consolidation",   "thickening",   "enlarged",
    "dilated",        "dilatation",      "collection",   "polyp",
    "sludge",         "herniation",      "bulge",        "atelectasis",
    "pneumothorax",   "stenosis",        "tear",         "oedema",
    "edema",          "degenerative",    "small vessel", "thrombosis",
    "appendicitis",   "diverticul",      "opacity",      "fluid",
    "calcification",  "hypodense",       "hyperechoic",  "hypoechoic",
    "adenopathy",     "lymphadenopathy", "cardiomegaly"};

// Cues that make a statement a normal one.
const std::vector<const char*> kNegations = {"no ",    "not ",         "without ",
                                             "normal", "unremarkable", "clear",
                                             "intact", "preserved",    "within normal limits"};

// Any of these, found anywhere in a sentence as plain substrings, sends the whole sentence to the
// history instead of the findings.
const std::vector<const char*> kHistoryCues = {
    "history of", "complaints of",     "complaining of", "c/o",
    "known case", "presenting with",   "presented with", "clinical history",
    "indication", "for evaluation of", "suspected"};

// read_dictation keeps the entry found earliest in the transcript, with ties going to the one
// listed first; "pet-ct" at 0 beats the "ct" inside it at 4, giving NM.
const std::vector<std::pair<const char*, const char*>> kModalities = {{"hrct", "CT"},
                                                                      {"computed tomography", "CT"},
                                                                      {"ct", "CT"},
                                                                      {"mri", "MRI"},
                                                                      {"magnetic resonance", "MRI"},
                                                                      {"mrcp", "MRI"},
                                                                      {"mr", "MRI"},
                                                                      {"x-ray", "XRAY"},
                                                                      {"xray", "XRAY"},
                                                                      {"x ray", "XRAY"},
                                                                      {"radiograph", "XRAY"},
                                                                      {"ultrasound", "USG"},
                                                                      {"usg", "USG"},
                                                                      {"sonography", "USG"},
                                                                      {"doppler", "USG"},
                                                                      {"bone scan", "NM"},
                                                                      {"scintigraphy", "NM"},
                                                                      {"pet-ct", "NM"},
                                                                      {"pet ct", "NM"},
                                                                      {"nuclear", "NM"}};

// Dictated words that stand for a word of a study name.
const std::vector<std::pair<const char*, const char*>> kStudySynonyms = {
    {"head", "brain"},
    {"thorax", "chest"},
    {"abdominal", "abdomen"},
    {"pelvic", "pelvis"},
    {"paranasal", "sinuses"},
    {"sinus", "sinuses"},
    {"contrast-enhanced", "contrast"},
    {"enhanced", "contrast"},
    {"non-contrast", "plain"},
    {"lumbosacral", "lumbar"}};

// Whole-word search in lower-case text; `word` may contain blanks.
size_t find_word(const std::string& text, const std::string& word, size_t from = 0) {
  // Digits count as letters here, so "ct" is not found inside "5ct".
  auto is_letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // Each occurrence is tried in turn, so a bad first hit such as "ct" inside "act" does not hide a
  // later good one.
  for (size_t pos = text.find(word, from); pos != std::string::npos;
       pos = text.find(word, pos + 1)) {
    bool starts = pos == 0 || !is_letter(text[pos - 1]);
    // Up to two extra letters are allowed after the word, each 's' or 'e': "lung" matches "lungs"
    // and "lunge" but not "lungfish".
    size_t end = pos + word.size();
    // A plural or adjective ending still counts ("kidneys", "lungs", "cysts").
    while (end < text.size() && is_letter(text[end]) && end - pos - word.size() < 2 &&
           (text[end] == 's' || text[end] == 'e')) {
      ++end;
    }
    if (starts && (end == text.size() || !is_letter(text[end]))) return pos;
  }
  return std::string::npos;
}

// Only the start of the stem must be on a word boundary, so stems such as "mediastin" and
// "diverticul" match "mediastinal" and "diverticulosis", while "normal" does not match inside
// "abnormal".
size_t find_prefix(const std::string& text, const std::string& stem) {
  auto is_letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  for (size_t pos = text.find(stem); pos != std::string::npos; pos = text.find(stem, pos + 1)) {
    if (pos == 0 || !is_letter(text[pos - 1])) return pos;
  }
  return std::string::npos;
}

// Words are runs of letters, digits and hyphens, so "x-ray" and "non-contrast" stay whole; all
// other characters split words.
std::vector<std::string> words_of(const std::string& lower) {
  std::vector<std::string> words;
  std::string current;
  // The appended blank flushes the last word, which would otherwise be lost.
  for (char c : lower + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') {
      current.push_back(c);
    } else if (!current.empty()) {
      words.push_back(current);
      current.clear();
    }
  }
  return words;
}

// Accepts "45 year old", "45-yrs-old", "45 y old" and "aged 45"; 0 means no age was found.
int read_age(const std::string& lower) {
  static const std::regex kAge(
      R"((\d{1,3})\s*-?\s*(?:years?|yrs?|y)\s*-?\s*old|\baged?\s+(\d{1,3})\b)");
  std::smatch m;
  if (!std::regex_search(lower, m, kAge)) return 0;
  // Group 1 holds the "years old" form and group 2 the "aged" form; only one of them matches.
  int age = std::stoi(m[1].matched ? m[1].str() : m[2].str());
  // A value such as 200 from a misheard phrase becomes 0, the same as not dictated.
  return age <= 150 ? age : 0;
}

// The first gender word in the transcript decides; "other" is only taken from the exact phrase
// "patient is other" when no gender word was found.
std::string read_gender(const std::vector<std::string>& words) {
  static const std::set<std::string> kMale = {"male", "man", "boy", "gentleman"};
  static const std::set<std::string> kFemale = {"female", "woman", "girl", "lady"};
  for (const auto& w : words) {
    if (kMale.count(w)) return "male";
    if (kFemale.count(w)) return "female";
  }
  for (size_t i = 0; i + 2 < words.size(); ++i) {
    if (words[i] == "patient" && words[i + 1] == "is" && words[i + 2] == "other") return "other";
  }
  return "";
}

// Finds sizes in single or multi-dimension form; "3.2 by 2.1 centimetres" becomes "3.2 x 2.1 cm"
// and "12 millimeters" becomes "12 mm".
std::vector<std::string> read_measurements(const std::string& sentence) {
  static const std::regex kSize(
      R"((\d+(?:\.\d+)?(?:\s*(?:x|×|by)\s*\d+(?:\.\d+)?)*)\s*(mm|cm|millimet(?:er|re)s?|centimet(?:er|re)s?)\b)",
      std::regex::icase);
  std::vector<std::string> out;
  for (std::sregex_iterator it(sentence.begin(), sentence.end(), kSize), end; it != end; ++it) {
    // Every separator, with the blanks around it, is rewritten to " x ".
    std::string number =
        std::regex_replace((*it)[1].str(), std::regex(R"(\s*(?:x|×|by)\s*)"), " x ");
    std::string unit = to_lower((*it)[2].str());
    // Spelled-out units are reduced to their abbreviation; "mm" and "cm" pass through unchanged.
    unit = unit.rfind("milli", 0) == 0 ? "mm" : unit.rfind("centi", 0) == 0 ? "cm" : unit;
    out.push_back(number + " " + unit);
  }
  return out;
}

// Plain substring test with no word boundary: "indication" also matches "contraindication".
bool mentions_any(const std::string& lower, const std::vector<const char*>& cues) {
  return std::any_of(cues.begin(), cues.end(),
                     [&](const char* cue) { return lower.find(cue) != std::string::npos; });
}

// A statement about the patient or the study rather than about the images.
bool is_metadata(const std::string& lower, const Finding& finding) {
  // "MRI brain." names the study, not a finding.
  static const std::regex kStudy(R"(\b(ct|mri|mr|hrct|x-ray|xray|ultrasound|usg|study|scan)\b)");
  // A sentence with no abnormality, negation or size that names a modality or "scan" is a study
  // title even when it names an organ, as in "MRI brain."
  if (finding.pathology.empty() && !finding.negated && finding.measurements.empty() &&
      std::regex_search(lower, kStudy)) {
    return true;
  }
  // Past this point a named organ or pathology always keeps the sentence as a finding.
  if (!finding.organ.empty() || !finding.pathology.empty()) return false;
  static const std::regex kMeta(
      R"(\b(patient|year|years|old|male|female|man|woman|study|scan|ct|mri|x-ray|ultrasound|usg|contrast|protocol)\b)");
  // A sentence with no organ or pathology is dropped only if it mentions the patient or the study,
  // so "Clinical correlation advised" stays as a finding.
  return std::regex_search(lower, kMeta);
}

// Builds one Finding from one sentence; organ, pathology and negation are found in a lower-case
// copy, but measurements come from the kept text.
Finding read_finding(const std::string& sentence) {
  Finding f;
  f.text = trim(sentence);
  while (!f.text.empty() && (f.text.back() == '.' || f.text.back() == ',')) f.text.pop_back();
  std::string lower = to_lower(f.text);
  // The organ mentioned earliest in the sentence wins, and ties go to the entry listed first:
  // "pleura" and "pleural" both start at the same place and give "Pleura".
  size_t organ_at = std::string::npos;
  for (const auto& [word, name] : kOrgans) {
    size_t pos = find_prefix(lower, word);
    if (pos < organ_at) {
      organ_at = pos;
      f.organ = name;
    }
  }
  size_t pathology_at = std::string::npos;
  for (const char* word : kPathologies) {
    size_t pos = find_prefix(lower, word);
    if (pos < pathology_at) {
      pathology_at = pos;
      f.pathology = word;
    }
  }
  // Order sets precedence: "bilateral" or "both" beats "left", which beats "right", when a
  // sentence has more than one.
  if (find_word(lower, "bilateral") != std::string::npos ||
      find_word(lower, "both") != std::string::npos) {
    f.laterality = "bilateral";
  } else if (find_word(lower, "left") != std::string::npos) {
    f.laterality = "left";
  } else if (find_word(lower, "right") != std::string::npos) {
    f.laterality = "right";
  }
  size_t negation_at = std::string::npos;
  for (const char* cue : kNegations) {
    // The added blank lets the cues "no " and "not " match when they end the sentence.
    size_t pos = find_prefix(lower + " ", cue);
    negation_at = std::min(negation_at, pos);
  }
  // "Liver is enlarged with no focal lesion" is abnormal: the first abnormality comes before
  // the negation. "No hydronephrosis" and "Spleen is normal" are normal statements.
  f.negated = negation_at != std::string::npos &&
              (pathology_at == std::string::npos || negation_at < pathology_at);
  // A normal statement keeps no pathology, so is_abnormal and any reader of pathology treat it as
  // clean.
  if (f.negated) f.pathology.clear();
  // Measurements are kept even when negated; is_abnormal still ignores them because it checks
  // negated first.
  f.measurements = read_measurements(f.text);
  return f;
}

}  // namespace

// "Cyst measuring 12 mm" is abnormal; "No cyst, 12 mm" is not, because negation wins over both
// pathology and measurement.
bool is_abnormal(const Finding& finding) {
  return !finding.negated && (!finding.pathology.empty() || !finding.measurements.empty());
}

// Whole-transcript fields are read before the sentence loop, so a gender or age given in a history
// sentence still counts.
Dictation read_dictation(const std::string& transcript) {
  Dictation d;
  std::string lower = to_lower(transcript);
  auto words = words_of(lower);
  d.age = read_age(lower);
  d.gender = read_gender(words);
  // Same earliest-position rule as in read_finding, but with find_word, so "mr" matches "mr" and
  // not the start of "mrcp".
  size_t modality_at = std::string::npos;
  for (const auto& [word, modality] : kModalities) {
    size_t pos = find_word(lower, word);
    if (pos < modality_at) {
      modality_at = pos;
      d.modality = modality;
    }
  }
  // Every transcript word is kept, not only body parts; match_study later ignores the ones that no
  // study name contains.
  for (auto w : words) {
    for (const auto& [said, meant] : kStudySynonyms)
      if (w == said) w = meant;
    // The same singular form is applied to study names in match_study, so "pelvis" becomes "pelvi"
    // on both sides and still matches; "sinuses" is exempt because synonyms map to it.
    if (w.size() > 1 && w.back() == 's' && w != "sinuses") w.pop_back();  // "lungs", "knees"
    d.study_words.push_back(w);
  }
  // The original-case sentence is kept so that a Finding's text and history keep their capitals.
  for (const auto& sentence : split_sentences(transcript)) {
    std::string s_lower = to_lower(sentence);
    if (mentions_any(s_lower, kHistoryCues)) {
      d.history += (d.history.empty() ? "" : " ") + trim(sentence);
      continue;
    }
    Finding f = read_finding(sentence);
    // Sentences that are empty after trimming, such as a lone full stop, are skipped.
    if (f.text.empty() || is_metadata(s_lower, f)) continue;
    d.findings.push_back(std::move(f));
  }
  return d;
}

// An empty StudyChoice, with id 0, means no match; callers can pass it straight to study_label.
StudyChoice match_study(const Dictation& dictation, const std::vector<StudyChoice>& studies) {
  if (dictation.modality.empty()) return {};
  std::set<std::string> heard(dictation.study_words.begin(), dictation.study_words.end());
  static const std::set<std::string> kGeneric = {"contrast", "plain", "whole", "body", "scan"};
  StudyChoice best;
  double best_score = 0;
  for (const auto& study : studies) {
    // Only studies of the dictated modality are ranked, so a modality word is required even for an
    // exact name match.
    if (study.modality != dictation.modality) continue;
    int body_hits = 0, hits = 0;
    auto name_words = words_of(to_lower(study.study_name));
    for (auto w : name_words) {
      if (w.size() > 1 && w.back() == 's' && w != "sinuses") w.pop_back();
      // Each name word is counted once per occurrence in the name, but matched against a set of
      // heard words.
      if (!heard.count(w)) continue;
      ++hits;
      if (!kGeneric.count(w)) ++body_hits;
    }
    // Names of only generic words, and empty names, are skipped here, which also keeps the
    // division below away from zero.
    if (body_hits == 0) continue;
    // Most matching words first; among equals the name with fewer unheard words.
    double score = hits + static_cast<double>(hits) / static_cast<double>(name_words.size());
    // A strict comparison keeps the earlier study on an equal score.
    if (score > best_score) {
      best_score = score;
      best = study;
    }
  }
  return best;
}

std::string study_label(const StudyChoice& study) {
  // id 0 is the empty choice that match_study returns when nothing matches.
  if (study.id == 0) return "not mentioned";
  std::string modality = study.modality == "XRAY" ? "X-Ray" : study.modality;
  return modality + " " + study.study_name;
}

}  // namespace qf
