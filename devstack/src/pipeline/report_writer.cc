/*
 * Picks the template for a dictated study and writes the report from the dictation's findings.
 * write_report normalises the template's section names, makes sure there is a findings section,
 * and adds an advice section when advice is wanted. It writes one observation line per finding,
 * using a matching macro's description where one applies, and adds normal statements according to
 * the preferences. The other sections are filled by role through write_impression, advice_for and
 * fixed texts. Sections before the findings header become the shell and those after it become
 * impression_advice; the three parts joined form the text. select_template works on its own and is
 * not called by write_report.
 */
#include "pipeline/report_writer.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/text.h"

namespace qf {

namespace {

enum class Role { kHistory, kTechnique, kFindings, kImpression, kAdvice, kOther };

// Keys must already be upper case; any name not listed, such as "COMPARISON", is kOther and gets
// "Not dictated.".
Role role_of(const std::string& upper) {
  static const std::map<std::string, Role> kRoles = {
      {"HISTORY", Role::kHistory},       {"CLINICAL INDICATION", Role::kHistory},
      {"INDICATION", Role::kHistory},    {"CLINICAL HISTORY", Role::kHistory},
      {"TECHNIQUE", Role::kTechnique},   {"PROTOCOL", Role::kTechnique},
      {"PROCEDURE", Role::kTechnique},   {"VIEWS", Role::kTechnique},
      {"VIEW", Role::kTechnique},        {"FINDINGS", Role::kFindings},
      {"OBSERVATIONS", Role::kFindings}, {"IMPRESSION", Role::kImpression},
      {"CONCLUSION", Role::kImpression}, {"ADVICE", Role::kAdvice},
      {"RECOMMENDATION", Role::kAdvice}, {"RECOMMENDATIONS", Role::kAdvice}};
  auto it = kRoles.find(upper);
  return it == kRoles.end() ? Role::kOther : it->second;
}

// Capitalises only the first byte and closes with a full stop unless the text already ends in . ?
// or !; for example, "liver is fatty" becomes "Liver is fatty.".
std::string sentence(std::string text) {
  text = trim(text);
  if (text.empty()) return text;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (text.back() != '.' && text.back() != '?' && text.back() != '!') text += '.';
  return text;
}

// The abnormality as a noun phrase: "fatty" -> "fatty infiltration".
std::string pathology_noun(const std::string& word) {
  static const std::map<std::string, std::string> kNouns = {{"fatty", "fatty infiltration"},
                                                            {"steatosis", "fatty infiltration"},
                                                            {"enlarged", "enlargement"},
                                                            {"dilated", "dilatation"},
                                                            {"hypodense", "hypodense lesion"},
                                                            {"hyperechoic", "hyperechoic lesion"},
                                                            {"hypoechoic", "hypoechoic lesion"},
                                                            {"fluid", "free fluid"},
                                                            {"calculi", "calculi"},
                                                            {"stone", "calculus"},
                                                            {"degenerative", "degenerative change"},
                                                            {"small vessel", "small vessel change"},
                                                            {"diverticul", "diverticular disease"},
                                                            {"thickening", "wall thickening"}};
  // The lookup is exact, so "diverticul" only matches that very string; unlisted words come back
  // unchanged.
  auto it = kNouns.find(word);
  return it == kNouns.end() ? word : it->second;
}

// "left kidney calculus", "liver fatty infiltration", or the statement itself.
std::string finding_phrase(const Finding& f) {
  // Organ "Liver" with pathology "fatty" gives "liver fatty infiltration"; laterality "left",
  // organ "Kidney" and "stone" give "left kidney calculus". Laterality is not lower-cased, and it
  // is skipped for organ "Lungs".
  if (f.organ.empty() || f.pathology.empty()) return to_lower(f.text);
  std::string organ = to_lower(f.organ);
  std::string lat = f.laterality.empty() || f.organ == "Lungs" ? "" : f.laterality + " ";
  return lat + organ + " " + pathology_noun(f.pathology);
}

std::string advice_for(const Finding& f) {
  static const std::vector<std::pair<std::set<std::string>, std::string>> kAdvice = {
      {{"calculus", "calculi", "stone", "hydronephrosis"}, "Urology consultation is advised."},
      {{"nodule", "mass", "lesion", "cyst", "hypodense", "hyperechoic", "hypoechoic", "polyp"},
       "Follow-up imaging in 3 to 6 months is suggested to assess the {organ} lesion."},
      {{"fracture"}, "Orthopaedic consultation is advised."},
      {{"infarct", "haemorrhage", "hemorrhage"}, "Urgent neurology referral is advised."},
      {{"fatty", "steatosis"}, "Correlation with liver function tests is advised."},
      {{"effusion", "consolidation", "pneumothorax"},
       "Clinical correlation and follow-up chest "
       "imaging are advised."}};
  for (const auto& [words, text] : kAdvice) {
    // The first entry holding the exact pathology word wins. For "cyst" on organ "Liver", the
    // placeholder becomes "liver", giving "...to assess the liver lesion.". The 7 is the length of
    // "{organ}", and only the first placeholder is replaced.
    if (!words.count(f.pathology)) continue;
    std::string out = text;
    size_t at = out.find("{organ}");
    if (at != std::string::npos)
      out.replace(at, 7, f.organ.empty() ? "described" : to_lower(f.organ));
    return out;
  }
  return "Clinical correlation is advised.";
}

// Organs a complete read of the region comments on.
// The organs an exhaustive normal statement names for the study's region, each with its verb
// (a name ending in "s" is not always plural: "Pancreas is normal.").
struct RegionOrgan {
  std::string name;
  // The verb is always a string literal, so the pointer stays valid.
  const char* verb;
};

// Matching is by substring of the lower-cased study and abdomen is tested first, so a study naming
// both abdomen and chest gets the abdominal organs. An unknown region gives none, and then
// exhaustive normals add nothing.
std::vector<RegionOrgan> region_organs(const ReportLayout& layout) {
  std::string study = to_lower(layout.study);
  if (contains(study, "abdomen") || contains(study, "kub"))
    return {{"Liver", "is"},      {"Gallbladder", "is"}, {"Spleen", "is"},
            {"Pancreas", "is"},   {"Kidney", "is"},      {"Urinary bladder", "is"}};
  if (contains(study, "chest") || contains(study, "pulmonary"))
    return {{"Lungs", "are"}, {"Pleura", "is"}, {"Heart", "is"}, {"Mediastinum", "is"}};
  if (contains(study, "brain")) return {{"Brain parenchyma", "is"}, {"Ventricles", "are"}};
  return {};
}

// Negated findings never get a macro. Otherwise the first macro, in list order, whose non-empty
// pathology appears anywhere in the lower-cased finding text is used.
const Macro* macro_for(const Finding& f, const std::vector<Macro>& macros) {
  if (f.negated) return nullptr;
  std::string lower = to_lower(f.text);
  for (const auto& m : macros) {
    std::string pathology = to_lower(trim(m.pathology));
    if (!pathology.empty() && contains(lower, pathology)) return &m;
  }
  return nullptr;
}

// With findings "liver fatty infiltration" and "left kidney calculus" measuring "8 mm", "standard"
// gives "1. Liver fatty infiltration.\n2. Left kidney calculus measuring 8 mm." and "concise"
// gives "Liver fatty infiltration; left kidney calculus.". Any unknown style is written as
// "standard".
std::string write_impression(const std::vector<const Finding*>& abnormal,
                             const WritingPrefs& prefs) {
  if (abnormal.empty()) return "No significant abnormality detected.";
  std::vector<std::string> items;
  for (const Finding* f : abnormal) {
    std::string item = finding_phrase(*f);
    if (prefs.impression == "descriptive") {
      // The descriptive form pairs the phrase with the dictated statement and leaves measurements
      // out.
      item = finding_phrase(*f) + ": " + to_lower(f->text);
    } else if (prefs.impression != "concise" && !f->measurements.empty()) {
      item += " measuring " + f->measurements.front();
    }
    items.push_back(item);
  }
  std::string out;
  if (prefs.impression == "concise") {
    for (const auto& item : items) out += (out.empty() ? "" : "; ") + item;
    out = sentence(out);
  } else {
    for (size_t i = 0; i < items.size(); ++i)
      out += (i ? "\n" : "") + std::to_string(i + 1) + ". " + sentence(items[i]);
  }
  // The summary names the first abnormal finding; with the enhanced read that is the first
  // abnormal one in dictated order.
  if (prefs.detail_level == "enhanced") {
    out += "\nOverall, the most significant finding is " + finding_phrase(*abnormal.front()) +
           (abnormal.size() > 1 ? ", with the other findings as listed." : ".");
  }
  return out;
}

}  // namespace

// A section with an empty body is written as "NAME:" alone, and an empty list gives an empty
// string.
std::string compose_sections(const std::vector<std::pair<std::string, std::string>>& sections) {
  std::string out;
  for (const auto& [name, body] : sections) {
    if (!out.empty()) out += "\n\n";
    out += name + ":";
    if (!body.empty()) out += "\n" + body;
  }
  return out;
}

std::vector<std::string> default_sections(const std::string& modality) {
  // Only the exact modality "XRAY" gets the shorter layout; every other value gets the CT/MR-style
  // one.
  if (modality == "XRAY") return {"History", "Findings", "Impression", "Advice"};
  return {"Clinical Indication", "Technique", "Findings", "Impression", "Advice"};
}

TemplateSelection select_template(const std::string& transcript,
                                  const std::vector<TemplateInfo>& candidates) {
  TemplateSelection out;
  // With no candidates, `chosen` stays null and 0.2 is below kTemplateConfidenceNeeded, so the
  // user is asked.
  if (candidates.empty()) {
    out.reasoning = "No template is stored for this study.";
    out.confidence = 0.2;
    return out;
  }
  for (const auto& t : candidates) {
    // The first own default template in candidate order wins outright, even when other own
    // templates exist.
    if (t.own && t.is_default) {
      out = {0.95, &t, "\"" + t.name + "\" is your default template for this study."};
      return out;
    }
  }
  std::vector<const TemplateInfo*> own;
  for (const auto& t : candidates)
    if (t.own) own.push_back(&t);
  // Exactly one own template beats any system ones; with two or more own templates, the choice
  // falls to name matching over all candidates.
  if (own.size() == 1)
    return {0.9, own.front(), "\"" + own.front()->name + "\" is your template for this study."};
  if (candidates.size() == 1)
    return {0.9, &candidates.front(),
            "\"" + candidates.front().name + "\" is the only template for this study."};
  // Several templates: the one whose distinguishing name words were dictated.
  std::string lower = to_lower(transcript);
  const TemplateInfo* best = nullptr;
  int best_hits = 0;
  bool tie = false;
  for (const auto& t : candidates) {
    int hits = 0;
    std::string word;
    // The appended space flushes the last word of the name.
    for (char c : to_lower(t.name) + " ") {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        word.push_back(c);
        continue;
      }
      if (word.size() > 2 && contains(lower, word)) ++hits;
      word.clear();
    }
    // A later candidate with more hits clears an earlier tie. An equal count sets it, including a
    // zero-hit candidate while nothing leads, so if every candidate has no hits, none is chosen.
    if (hits > best_hits) {
      best = &t;
      best_hits = hits;
      tie = false;
    } else if (hits == best_hits) {
      tie = true;
    }
  }
  // 0.85 passes the 0.75 threshold; the fallback keeps `chosen` null at 0.5, so the user picks.
  if (best && !tie) return {0.85, best, "The dictation names \"" + best->name + "\"."};
  out.confidence = 0.5;
  out.reasoning = std::to_string(candidates.size()) +
                  " templates fit this study equally well; the dictation does not say which.";
  return out;
}

WrittenReport write_report(const Dictation& dictation, const ReportLayout& layout,
                           const std::vector<Macro>& macros, const WritingPrefs& prefs) {
  WrittenReport out;
  std::vector<std::string> names;
  // Names are trimmed and upper-cased, and blanks and repeats are dropped, so "Findings" and
  // "FINDINGS " collapse into one section.
  for (const auto& s :
       layout.sections.empty() ? default_sections(dictation.modality) : layout.sections) {
    std::string upper = to_upper(trim(s));
    if (!upper.empty() && std::find(names.begin(), names.end(), upper) == names.end())
      names.push_back(upper);
  }
  bool has_findings = false, has_advice = false;
  for (const auto& n : names) {
    has_findings = has_findings || role_of(n) == Role::kFindings;
    has_advice = has_advice || role_of(n) == Role::kAdvice;
  }
  // A missing findings section goes after the first section, or first of all when there are no
  // names: HISTORY, IMPRESSION becomes HISTORY, FINDINGS, IMPRESSION.
  if (!has_findings) names.insert(names.begin() + std::min<size_t>(names.size(), 1), "FINDINGS");
  if (!has_advice && prefs.advice) names.push_back("ADVICE");

  // Observation lines: abnormal findings first for the enhanced read.
  std::vector<const Finding*> order;
  for (const auto& f : dictation.findings) order.push_back(&f);
  // stable_partition keeps dictated order within the abnormal group and within the normal group.
  if (prefs.detail_level == "enhanced") {
    std::stable_partition(order.begin(), order.end(),
                          [](const Finding* f) { return is_abnormal(*f); });
  }
  std::set<std::string> organs_seen;
  std::vector<const Finding*> abnormal;
  for (const Finding* f : order) {
    // Organ names are kept as given; an exact match such as "Liver" suppresses the "Liver is
    // normal." line below.
    organs_seen.insert(f->organ);
    if (is_abnormal(*f)) abnormal.push_back(f);
    const Macro* macro = macro_for(*f, macros);
    // Macros are deduplicated by pointer, so each macro is listed once however many findings use
    // it.
    if (macro &&
        std::find(out.macros_used.begin(), out.macros_used.end(), macro) == out.macros_used.end()) {
      out.macros_used.push_back(macro);
    }
    out.lines.push_back(sentence(macro ? macro->description : f->text));
    if (is_abnormal(*f)) {
      std::string tag = finding_phrase(*f);
      if (std::find(out.tags.begin(), out.tags.end(), tag) == out.tags.end())
        out.tags.push_back(tag);
    }
  }
  // "exhaustive" names each unmentioned region organ, and "brief" adds nothing. Any other value
  // adds the generic line only when there is already at least one observation.
  if (prefs.normals == "exhaustive") {
    for (const auto& organ : region_organs(layout)) {
      if (!organs_seen.count(organ.name))
        out.lines.push_back(organ.name + " " + organ.verb + " normal.");
    }
  } else if (prefs.normals != "brief" && !out.lines.empty()) {
    out.lines.push_back("Rest of the visualised structures are unremarkable.");
  }
  // An empty findings section is never written; the placeholder fills it.
  if (out.lines.empty()) out.lines.push_back("No abnormality dictated.");

  std::string advice;
  if (prefs.advice) {
    std::vector<std::string> items;
    for (const Finding* f : abnormal) {
      std::string a = advice_for(*f);
      // Advice is deduplicated and joined with spaces; with no abnormal findings, the
      // no-further-imaging sentence is used.
      if (std::find(items.begin(), items.end(), a) == items.end()) items.push_back(a);
    }
    if (items.empty()) items.push_back("No further imaging is required at this time.");
    for (const auto& a : items) advice += (advice.empty() ? "" : " ") + a;
  }

  std::vector<std::pair<std::string, std::string>> before, after;
  bool findings_done = false;
  // Each section lands before or after the findings by its position in `names`. When several names
  // have the findings role, findings_header ends as the last one and the earlier ones are dropped.
  for (const auto& name : names) {
    switch (role_of(name)) {
      case Role::kFindings: {
        out.findings_header = name;
        findings_done = true;
        continue;
      }
      case Role::kHistory:
        (findings_done ? after : before)
            .push_back({name, dictation.history.empty() ? "Not provided." : dictation.history});
        break;
      case Role::kTechnique:
        (findings_done ? after : before)
            .push_back({name, !layout.protocol.empty() ? layout.protocol
                              : layout.study.empty()   ? "Standard protocol."
                                                     : "Standard " + layout.study + " protocol."});
        break;
      case Role::kImpression:
        (findings_done ? after : before).push_back({name, write_impression(abnormal, prefs)});
        break;
      case Role::kAdvice:
        // A template's advice section is left out entirely when advice is turned off.
        if (prefs.advice) (findings_done ? after : before).push_back({name, advice});
        break;
      case Role::kOther:
        (findings_done ? after : before).push_back({name, "Not dictated."});
        break;
    }
  }
  out.shell = compose_sections(before);
  std::string body;
  for (const auto& line : out.lines) body += (body.empty() ? "" : "\n") + line;
  out.observations = compose_sections({{out.findings_header, body}});
  out.impression_advice = compose_sections(after);
  // Empty parts are skipped, so a report that opens with findings has no leading blank lines.
  for (const std::string* part : {&out.shell, &out.observations, &out.impression_advice}) {
    if (!part->empty()) out.text += (out.text.empty() ? "" : "\n\n") + *part;
  }
  return out;
}

}  // namespace qf
