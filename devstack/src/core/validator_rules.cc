/*
 * Runs five rule-based checks over a report's text and returns their results as one JSON array of
 * agent outputs. read_report turns the text into (section, sentence) pairs and records whether an
 * impression-type section exists. mentions then looks for a Term's spellings in each sentence
 * through find_term and is_word_at, and marks each hit with is_negated. The clash, critical and
 * missing-size checks work sentence by sentence on those pairs, while the communication cue and
 * the chest and brain checks search the whole lowercased text. Only the clash and critical checks
 * add to the shared actions list, which becomes the action plan.
 */
#include "core/validator_rules.h"

#include <cctype>
#include <optional>
#include <regex>
#include <vector>

#include "core/text.h"

namespace qf {

namespace {

// A finding to look for, with all the spellings that count as a mention of it.
struct Term {
  std::string name;                    // how the agent names it
  std::vector<std::string> spellings;  // lower-case forms searched in the text
};

// These are the findings checked for a contradiction between the findings and impression sections.
// The list is built once, on the first call, and variant spellings let "ascites" count as free
// fluid.
const std::vector<Term>& clash_terms() {
  static const std::vector<Term> terms = {
      {"pneumothorax", {"pneumothorax"}},
      {"pleural effusion", {"pleural effusion", "effusion"}},
      {"consolidation", {"consolidation"}},
      {"fracture", {"fracture"}},
      {"haemorrhage", {"haemorrhage", "hemorrhage", "bleed"}},
      {"infarct", {"infarct"}},
      {"mass", {"mass"}},
      {"nodule", {"nodule"}},
      {"free fluid", {"free fluid", "ascites"}},
      {"calculus", {"calculus", "calculi", "stone"}},
      {"hydronephrosis", {"hydronephrosis"}},
      {"appendicitis", {"appendicitis"}},
  };
  return terms;
}

// Specific spellings come before generic ones, such as "tension pneumothorax" before
// "pneumothorax", because find_term stops at the first spelling that matches. The bare
// "haemorrhage" catches mentions that the longer forms miss.
const std::vector<Term>& critical_terms() {
  static const std::vector<Term> terms = {
      {"Pneumothorax", {"tension pneumothorax", "pneumothorax"}},
      {"Intracranial haemorrhage",
       {"intracranial haemorrhage", "intracranial hemorrhage", "subdural haematoma",
        "subdural hematoma", "extradural haematoma", "extradural hematoma",
        "subarachnoid haemorrhage", "subarachnoid hemorrhage", "haemorrhage", "hemorrhage"}},
      {"Aortic dissection", {"aortic dissection", "dissection"}},
      {"Pneumoperitoneum", {"pneumoperitoneum", "free air", "free intraperitoneal air"}},
      {"Pulmonary embolism", {"pulmonary embolism", "pulmonary embolus"}},
      {"Midline shift", {"midline shift"}},
      {"Testicular torsion", {"testicular torsion", "torsion"}},
      {"Ectopic pregnancy", {"ectopic pregnancy"}},
  };
  return terms;
}

// When one of these words is affirmed in a findings sentence, the sentence needs a size. The words
// are tried in this order.
const std::vector<std::string>& lesion_words() {
  static const std::vector<std::string> words = {"nodule",   "mass",  "lesion",     "cyst",
                                                 "calculus", "stone", "collection", "polyp"};
  return words;
}

// A match is whole when non-letters bound it on both sides, after skipping one trailing "s".
// Example: "nodules." passes for "nodule", while "masses" fails for "mass", because the letter
// after the match is "e", not "s".
bool is_word_at(const std::string& text, size_t pos, size_t len) {
  auto alpha = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  bool left = pos == 0 || !alpha(text[pos - 1]);
  size_t after = pos + len;
  // Plural "s" still counts as the word ("nodules").
  if (after < text.size() && text[after] == 's') ++after;
  bool right = after >= text.size() || !alpha(text[after]);
  return left && right;
}

// Position of the first whole-word mention of any spelling, or npos.
std::pair<size_t, size_t> find_term(const std::string& lower, const Term& term) {
  // Spellings are tried in list order, and the first one with a whole-word hit wins, even if a
  // later spelling occurs earlier in the sentence. A hit inside a longer word is passed over by
  // searching again from pos + 1.
  for (const std::string& spelling : term.spellings) {
    for (size_t pos = lower.find(spelling); pos != std::string::npos;
         pos = lower.find(spelling, pos + 1)) {
      if (is_word_at(lower, pos, spelling.size())) return {pos, spelling.size()};
    }
  }
  return {std::string::npos, 0};
}

// One hit of a term in one sentence. sentence keeps its original case for output, section is the
// raw section name (possibly empty), and negated is the is_negated result on the lowercased
// sentence.
struct Mention {
  std::string sentence;
  std::string section;
  bool negated;
};

// Sentences are kept in text order with their section names. has_impression depends on a section's
// name alone, even when its body yields no sentences.
struct Report {
  std::vector<std::pair<std::string, std::string>> sentences;  // (section, sentence)
  bool has_impression = false;
};

bool is_impression(const std::string& section) {
  return section == "IMPRESSION" || section == "CONCLUSION" || section == "OPINION" ||
         section == "SUMMARY";
}

// An unnamed section counts as findings, so text without headings still goes through the clash and
// missing-size checks.
bool is_findings(const std::string& section) {
  return section == "FINDINGS" || section == "OBSERVATIONS" || section == "REPORT" ||
         section.empty();
}

Report read_report(const std::string& text) {
  Report report;
  for (const Section& section : split_sections(text)) {
    if (is_impression(section.name)) report.has_impression = true;
    for (const std::string& sentence : split_sentences(section.body)) {
      report.sentences.emplace_back(section.name, sentence);
    }
  }
  return report;
}

// A sentence gives at most one Mention, because find_term returns only its first hit. Lowercasing
// here makes both matching and negation ignore case.
std::vector<Mention> mentions(const Report& report, const Term& term) {
  std::vector<Mention> found;
  for (const auto& [section, sentence] : report.sentences) {
    std::string lower = to_lower(sentence);
    auto [pos, len] = find_term(lower, term);
    if (pos == std::string::npos) continue;
    found.push_back({sentence, section, is_negated(lower, pos, len)});
  }
  return found;
}

// These cues are matched as plain substrings anywhere in the whole lowercased report, not per
// sentence or per finding.
const char* const kCommunicated[] = {"communicated", "informed", "discussed with",
                                     "notified",     "conveyed", "telephoned"};

}  // namespace

// A cue before the term counts anywhere earlier in the sentence, and a cue after it counts
// anywhere later, at any distance. The leading space added to the prefix lets a cue at the
// sentence start match. Example: "pneumothorax is not seen" has " is not seen" after the term,
// which contains "not seen".
bool is_negated(const std::string& lower, size_t pos, size_t len) {
  static const char* const kBefore[] = {"no ",       "without ",    "negative for ",
                                        "free of ",  "absence of ", "ruled out",
                                        "rules out", "nor ",        "not "};
  static const char* const kAfter[] = {"not seen",     "not identified",   "not present",
                                       "is absent",    "are absent",       "not noted",
                                       "not detected", "not demonstrated", "ruled out"};
  // Cues are matched at word starts: " no " but not "nodule".
  std::string before = " " + lower.substr(0, pos);
  for (const char* cue : kBefore) {
    if (contains(before, std::string(" ") + cue)) return true;
  }
  std::string after = lower.substr(pos + len);
  for (const char* cue : kAfter) {
    if (contains(after, cue)) return true;
  }
  return false;
}

nlohmann::json run_validator_agents(const std::string& report_text) {
  Report report = read_report(report_text);
  std::string lower_all = to_lower(report_text);
  // Only the clash and critical checks add actions, clash first in term order. The missing-size
  // and obvious checks add none.
  nlohmann::json actions = nlohmann::json::array();

  nlohmann::json clash = nlohmann::json::array();
  for (const Term& term : clash_terms()) {
    std::optional<Mention> findings_positive, findings_negative, impression_positive,
        impression_negative;
    // Each of the four slots keeps the last mention it is given, since later assignments overwrite
    // earlier ones. Sentences in sections that are neither findings nor impression are ignored.
    for (const Mention& m : mentions(report, term)) {
      if (is_findings(m.section)) {
        (m.negated ? findings_negative : findings_positive) = m;
      } else if (is_impression(m.section)) {
        (m.negated ? impression_negative : impression_positive) = m;
      }
    }
    const Mention* said = nullptr;
    std::string reason;
    // A clash needs the findings to be one-sided: if they both affirm and negate the term, nothing
    // is reported. Example: findings "No pneumothorax." and impression "Small pneumothorax." fill
    // findings_negative and impression_positive, so the impression sentence is quoted.
    if (findings_negative && !findings_positive && impression_positive) {
      said = &*impression_positive;
      reason = "The findings exclude " + term.name + " but the impression reports it.";
    } else if (findings_positive && !findings_negative && impression_negative) {
      said = &*impression_negative;
      reason = "The findings report " + term.name + " but the impression excludes it.";
    }
    if (said == nullptr) continue;
    std::string action = "Reconcile the findings and the impression about " + term.name + ".";
    clash.push_back({{"sentence", said->sentence},
                     {"reason", reason},
                     {"explanation", "Findings and impression contradict each other."},
                     {"action", action}});
    actions.push_back(action);
  }

  bool communicated = false;
  for (const char* cue : kCommunicated) communicated = communicated || contains(lower_all, cue);
  nlohmann::json critical = nlohmann::json::array();
  for (const Term& term : critical_terms()) {
    // Every section counts here. Negated mentions are skipped, and the break after the first
    // affirmed one gives each critical term at most one item.
    for (const Mention& m : mentions(report, term)) {
      if (m.negated) continue;
      nlohmann::json item = {{"Critical Finding", term.name},
                             {"Report Section", m.section.empty() ? "FINDINGS" : m.section},
                             {"Validity", communicated ? "Valid" : "Invalid"}};
      if (!communicated) {
        std::string action = "Communicate the " + to_lower(term.name) +
                             " to the referring clinician and document it in the report.";
        item["Escalation Gap"] = "The report does not record that the finding was communicated.";
        item["action"] = action;
        actions.push_back(action);
      }
      critical.push_back(item);
      break;
    }
  }

  // A size is a number, optionally with decimals, followed by mm or cm, or by "x" and another
  // digit, in any case. Examples: "12 mm", "1.5cm" and "3 x 4" match, but "a 12 nodule" does not.
  static const std::regex kSize(R"(\d+(\.\d+)?\s*(mm|cm|x\s*\d))", std::regex::icase);
  nlohmann::json missing = nlohmann::json::array();
  for (const auto& [section, sentence] : report.sentences) {
    if (!is_findings(section)) continue;
    std::string lower = to_lower(sentence);
    // A negated lesion word is skipped and the next one is tried. The break after the first
    // affirmed word keeps each sentence to at most one item.
    for (const std::string& word : lesion_words()) {
      auto [pos, len] = find_term(lower, Term{word, {word}});
      if (pos == std::string::npos || is_negated(lower, pos, len)) continue;
      if (!std::regex_search(sentence, kSize)) {
        missing.push_back({{"Sentence", sentence},
                           {"Missing_descriptor", nlohmann::json::array({"size"})},
                           {"Validity", "Invalid"}});
      }
      break;
    }
  }

  nlohmann::json obvious = nlohmann::json::array();
  auto expect = [&](const std::string& finding, const std::string& context,
                    const std::string& section, const std::string& action) {
    obvious.push_back({{"Missing Finding", finding},
                       {"Clinical Context", context},
                       {"Report Section", section},
                       {"Action", action},
                       {"Validity", "Invalid"}});
  };
  // The impression check rests on section names alone. The chest and brain checks are substring
  // searches over the whole report, so "pleura" also matches "pleural", and "ventric" matches
  // "ventricle" and "ventricular".
  if (!report.has_impression) {
    expect("Impression", "Every report ends with an impression that answers the clinical question.",
           "IMPRESSION", "Add an IMPRESSION section summarising the findings.");
  }
  bool chest = contains(lower_all, "lung") || contains(lower_all, "chest");
  if (chest && !contains(lower_all, "pleura")) {
    expect("Pleural spaces", "A chest study is expected to state the pleural spaces.", "FINDINGS",
           "State whether there is a pleural effusion or pneumothorax.");
  }
  bool brain = contains(lower_all, "brain") || contains(lower_all, "intracranial") ||
               contains(lower_all, "cerebr");
  if (brain && !contains(lower_all, "ventric")) {
    expect("Ventricular system", "A brain study is expected to describe the ventricles.",
           "FINDINGS", "Describe the size and configuration of the ventricles.");
  }

  nlohmann::json plan = nlohmann::json::array();
  // The plan holds a single object whose keys number the actions from 1, or it is empty when there
  // are no actions. Example: one clash and one uncommunicated critical finding give "Action 1" and
  // "Action 2".
  if (!actions.empty()) {
    nlohmann::json item = nlohmann::json::object();
    for (size_t i = 0; i < actions.size(); ++i) {
      item["Action " + std::to_string(i + 1)] = actions[i];
    }
    plan.push_back(item);
  }

  return nlohmann::json::array({{{"agent_name", "clash_agent"}, {"results", clash}},
                                {{"agent_name", "critical_agent"}, {"results", critical}},
                                {{"agent_name", "missing_desc_agent"}, {"results", missing}},
                                {{"agent_name", "obvious_agent"}, {"results", obvious}},
                                {{"agent_name", "action_plan"}, {"results", plan}}});
}

}  // namespace qf
