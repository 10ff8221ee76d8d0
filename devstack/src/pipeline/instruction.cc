/*
 * Turns a typed edit instruction into an EditPlan over a report's sections. The polite lead-in and
 * end punctuation are stripped, then the instruction is tried against a fixed series of patterns:
 * template change, clean rewrite, shorten, remove, replace or "instead of", add, and finally
 * unknown. Whole-report requests only label the plan. Targeted requests edit plan.sections, which
 * start as a copy of the input, sentence by sentence through map_sentences. finish then compares
 * the copy with the original to list the changed sections and choose between no change, a surgical
 * edit and a redirect to a full rewrite. compose_report joins sections back into report text.
 */
#include "pipeline/instruction.h"

#include <algorithm>
#include <regex>

namespace qf {

namespace {

// Section names that stand in for each other in instructions.
const std::vector<std::vector<std::string>> kAliases = {
    {"FINDINGS", "OBSERVATIONS", "OBSERVATION", "FINDING"},
    {"IMPRESSION", "CONCLUSION", "OPINION"},
    {"HISTORY", "CLINICAL INDICATION", "INDICATION", "CLINICAL HISTORY"},
    {"TECHNIQUE", "PROTOCOL", "PROCEDURE", "VIEWS"},
    {"ADVICE", "RECOMMENDATION", "RECOMMENDATIONS"}};

// Trims, then removes one leading article or demonstrative, trailing full stops and quotes, and
// leading quotes: ` the "sludge". ` becomes `sludge`.
std::string strip_article(std::string text) {
  text = trim(text);
  static const std::regex kLead(R"(^(?:the|a|an|that|this)\s+)", std::regex::icase);
  text = std::regex_replace(text, kLead, "");
  // Trailing characters are removed before leading quotes, so a quoted phrase ending in a full
  // stop inside its quotes is fully unwrapped.
  while (!text.empty() && (text.back() == '.' || text.back() == '"' || text.back() == '\''))
    text.pop_back();
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.erase(0, 1);
  return trim(text);
}

// Index of the section an instruction names ("impression", "the findings section"), or -1.
int find_section(const std::vector<Section>& sections, std::string said) {
  // Section names are matched in upper case: "the findings section" becomes "FINDINGS".
  said = to_upper(strip_article(said));
  static const std::regex kTail(R"(\s+(?:SECTION|PART|PARAGRAPH)$)");
  said = std::regex_replace(said, kTail, "");
  // An exact name match is tried before aliases, so a report with both "OPINION" and "IMPRESSION"
  // gives whichever the instruction names.
  for (size_t i = 0; i < sections.size(); ++i)
    if (!sections[i].name.empty() && sections[i].name == said) return static_cast<int>(i);
  // For an alias such as "conclusion", the first section whose name is in the same group is
  // returned, even if it is named "IMPRESSION".
  for (const auto& group : kAliases) {
    if (std::find(group.begin(), group.end(), said) == group.end()) continue;
    for (size_t i = 0; i < sections.size(); ++i)
      if (std::find(group.begin(), group.end(), sections[i].name) != group.end())
        return static_cast<int>(i);
  }
  return -1;
}

// Falls back to the first section, so additions always land somewhere unless the report has no
// sections.
int findings_section(const std::vector<Section>& sections) {
  int i = find_section(sections, "findings");
  if (i >= 0) return i;
  return sections.empty() ? -1 : 0;
}

// Capitalises the first character and ensures a final full stop: "mild splenomegaly" becomes "Mild
// splenomegaly."
std::string sentence_case(std::string text) {
  text = strip_article(text) == text ? trim(text) : trim(text);
  if (text.empty()) return text;
  text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (text.back() != '.') text += '.';
  return text;
}

bool is_word_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

// Whole-word, case-insensitive replacement; keeps a leading capital.
std::string replace_words(const std::string& text, const std::string& from, const std::string& to,
                          int* count) {
  // Matching runs on lower-case copies; the positions found are then used to cut the original
  // text.
  std::string lower = to_lower(text), needle = to_lower(from), out;
  size_t pos = 0;
  for (size_t hit = lower.find(needle); hit != std::string::npos;
       hit = lower.find(needle, hit + 1)) {
    // A hit that starts inside an already replaced span is skipped, so overlapping matches are
    // replaced only once.
    if (hit < pos) continue;
    size_t end = hit + needle.size();
    // Both ends must sit on a word boundary: "cyst" does not replace inside "cystic".
    if ((hit > 0 && is_word_char(lower[hit - 1])) ||
        (end < lower.size() && is_word_char(lower[end])))
      continue;
    std::string replacement = to;
    // Only the case of the first letter is carried over: "Fatty liver." with from "fatty liver"
    // and to "hepatic steatosis" gives "Hepatic steatosis."
    if (!replacement.empty() && std::isupper(static_cast<unsigned char>(text[hit])))
      replacement[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(replacement[0])));
    out += text.substr(pos, hit - pos) + replacement;
    pos = end;
    ++*count;
  }
  return out + text.substr(pos);
}

// A body as lines of sentences, so that edits keep its line layout.
std::string map_sentences(const std::string& body,
                          const std::function<std::string(const std::string&)>& edit) {
  std::string out;
  // An edit returning an empty string drops that sentence; the rest of its line is rejoined with
  // single blanks.
  for (const auto& line : split_lines(body)) {
    std::string kept;
    for (const auto& s : split_sentences(line)) {
      std::string edited = edit(s);
      if (!edited.empty()) kept += (kept.empty() ? "" : " ") + edited;
    }
    // A line whose sentences were all dropped disappears, while a line that was blank to begin
    // with is kept; the final trim removes blank lines left at either end.
    if (!kept.empty() || trim(line).empty()) out += (out.empty() ? "" : "\n") + kept;
  }
  return trim(out);
}

// Words of the scope phrase "kidney finding" that select sentences; organ adjectives count.
bool in_scope(const std::string& sentence, const std::string& scope) {
  // An empty scope selects every sentence; otherwise the whole phrase must appear as a substring,
  // or an organ noun and its adjective must pair up.
  if (scope.empty()) return true;
  std::string lower = to_lower(sentence);
  static const std::vector<std::pair<std::string, std::string>> kSame = {
      {"kidney", "renal"}, {"liver", "hepatic"}, {"lung", "pulmonary"}, {"spleen", "splenic"}};
  std::string word = to_lower(scope);
  // A scope of "kidney stone" matches a sentence containing "renal" through the table below, since
  // the test looks for the noun in the scope and the adjective in the sentence, or the reverse.
  if (contains(lower, word)) return true;
  for (const auto& [a, b] : kSame) {
    if ((contains(word, a) && contains(lower, b)) || (contains(word, b) && contains(lower, a)))
      return true;
  }
  return false;
}

// plan.sections always starts as a copy of `before`, so both have the same length and are compared
// index by index.
EditPlan finish(EditPlan plan, const std::vector<Section>& before) {
  plan.affected_sections.clear();
  size_t named = 0;
  for (size_t i = 0; i < before.size(); ++i) {
    if (!before[i].name.empty()) ++named;
    // Unnamed sections are listed as "REPORT".
    if (plan.sections[i].body != before[i].body)
      plan.affected_sections.push_back(before[i].name.empty() ? "REPORT" : before[i].name);
  }
  // A reason set earlier is kept; otherwise the default explains that nothing matched.
  if (plan.affected_sections.empty()) {
    plan.execution_path = "no_change";
    plan.reason =
        plan.reason.empty() ? "Nothing in the report matches the instruction." : plan.reason;
    return plan;
  }
  // Rewriting most of a report piecemeal reads worse than writing it again.
  if (plan.affected_sections.size() > 2 && plan.affected_sections.size() * 2 > named) {
    // The edited sections are discarded and the original ones restored, so the redirected plan
    // carries no partial edit. With 4 named sections, 3 changed gives 6 > 4 and redirects; with 6
    // named sections, 3 changed gives 6 > 6, which is false, and stays surgical.
    plan.redirect = true;
    plan.change_type = "broad";
    plan.reason = "The instruction touches most of the report; it is rebuilt as a whole.";
    plan.sections = before;
    return plan;
  }
  plan.execution_path = "surgical";
  return plan;
}

}  // namespace

// A named section is written as "NAME:" followed by its body on the next line, and sections are
// separated by a blank line; an empty body leaves "NAME:" alone.
std::string compose_report(const std::vector<Section>& sections) {
  std::string out;
  for (const auto& s : sections) {
    if (!out.empty()) out += "\n\n";
    if (!s.name.empty()) out += s.name + ":" + (s.body.empty() ? "" : "\n");
    out += s.body;
  }
  return out;
}

EditPlan interpret_instruction(const std::vector<Section>& sections,
                               const std::string& instruction) {
  using std::regex;
  const auto icase = regex::icase;
  // Only one polite lead-in is removed, so "please kindly ..." keeps "kindly".
  static const regex kPolite(R"(^\s*(?:please|kindly|can you|could you)\s+)", icase);
  std::string said = std::regex_replace(trim(instruction), kPolite, "");
  while (!said.empty() && (said.back() == '.' || said.back() == '!')) said.pop_back();
  said = trim(said);

  EditPlan plan;
  plan.sections = sections;
  plan.execution_path = "surgical";
  std::smatch m;

  // The patterns are tried in the order below, and the first full match decides, so "remove the
  // impression and redo it from scratch" is a clean rewrite, because kClean is tried before
  // kRemove.
  static const regex kTemplate(
      R"(^(?:use|apply|switch to|change to|try)\s+(?:the\s+)?(.+?)\s+template$|^(?:change|switch|swap)\s+(?:the\s+)?template(?:\s+to\s+(.+))?$)",
      icase);
  static const regex kClean(
      R"(^(?:rewrite|redo|regenerate|rebuild|clean(?:\s+up)?)\s+(?:the\s+)?(?:whole\s+|entire\s+|full\s+)?report(?:\s+.*)?$|^start\s+(?:over|again)$|.*\bfrom\s+scratch\b.*)",
      icase);
  static const regex kRemove(
      R"(^(?:remove|delete|drop|take\s+out|omit|don'?t\s+mention|do\s+not\s+mention)\s+(?:the\s+|any\s+)?(?:(?:sentence|line|statement|mention|comment|part)s?\s+(?:about|on|regarding|of|mentioning)\s+)?(.+?)(?:\s+from\s+(?:the\s+)?(.+?))?$)",
      icase);
  static const regex kInstead(R"(^(?:say|write|use)\s+(.+?)\s+instead\s+of\s+(.+)$)", icase);
  static const regex kReplace(
      R"(^(?:change|replace|swap|correct|switch)\s+(.+?)\s+(?:to|with|into|for|by)\s+(.+?)(?:\s+in\s+(?:the\s+)?(.+?))?$)",
      icase);
  static const regex kShorten(
      R"(^(?:make|keep)\s+(?:the\s+)?(.+?)\s+(?:shorter|more\s+concise|concise|brief|briefer|crisper|succinct)$|^(?:shorten|condense|trim|tighten)\s+(?:the\s+)?(.+)$)",
      icase);
  static const regex kAdd(
      R"(^(?:add|insert|append|include|mention|note|state)\s+(?:that\s+)?(.+?)(?:\s+(?:to|in|into|under)\s+(?:the\s+)?(.+?))?$)",
      icase);

  // A plan that leaves the sections as they are.
  auto whole = [&](const char* path, const char* type, const char* reason, bool all) {
    plan.execution_path = path;
    plan.change_type = type;
    plan.reason = reason;
    if (all)
      for (const auto& s : sections) plan.affected_sections.push_back(s.name);
    return plan;
  };
  // An empty instruction, or one that was only punctuation or a polite word, changes nothing.
  if (said.empty()) return whole("no_change", "unknown", "The instruction is empty.", false);
  if (std::regex_match(said, m, kTemplate)) {
    return whole("full_rebuild", "template_change",
                 "Another template was asked for; the report is rebuilt in it.", true);
  }
  if (std::regex_match(said, m, kClean))
    return whole("clean_report", "rewrite", "A clean rewrite was asked for.", true);
  if (std::regex_match(said, m, kShorten)) {
    plan.change_type = "shorten";
    // Group 1 is the "make ... shorter" form and group 2 the "shorten ..." form.
    std::string target = m[1].matched ? m[1].str() : m[2].str();
    int i = find_section(sections, target);
    // Shortening anything that is not a section, such as "the wording", is left to a full rewrite.
    if (i < 0) {
      plan.redirect = true;
      plan.reason = "Shortening \"" + strip_article(target) + "\" means rewriting the report.";
      return plan;
    }
    // Numbered items keep their first clause; a prose body keeps its first sentence.
    std::string& body = plan.sections[i].body;
    static const regex kNumbered(R"(^\s*\d+[.)]\s*)");
    std::string shorter;
    // When any line is numbered, lines that are not numbered are dropped from the shortened body.
    for (const auto& line : split_lines(body)) {
      if (!std::regex_search(line, kNumbered)) continue;
      std::string item = trim(line);
      // The cut is searched from just after the item number's "." or ")": "1. Liver is enlarged,
      // measuring 16 cm." becomes "1. Liver is enlarged."
      size_t cut = item.find_first_of(",:;", item.find_first_of(".)") + 1);
      if (cut != std::string::npos) item = item.substr(0, cut) + ".";
      shorter += (shorter.empty() ? "" : "\n") + item;
    }
    // A prose body keeps only its first sentence.
    if (shorter.empty()) {
      auto sentences = split_sentences(body);
      if (!sentences.empty()) shorter = sentences.front();
    }
    // A body that yields nothing stays as it was, which finish then reports as no change.
    body = shorter.empty() ? body : shorter;
    return finish(plan, sections);
  }
  if (std::regex_match(said, m, kRemove)) {
    plan.change_type = "remove";
    // "remove the sentence about gallbladder sludge" leaves "gallbladder sludge", and any sentence
    // containing it is dropped.
    std::string what = strip_article(m[1].str());
    int only = m[2].matched ? find_section(sections, m[2].str()) : -1;
    // A "from ..." that names no section is part of what to remove, and every section is searched.
    if (m[2].matched && only < 0) what = strip_article(m[1].str() + " from " + m[2].str());
    for (size_t i = 0; i < plan.sections.size(); ++i) {
      if (only >= 0 && static_cast<int>(i) != only) continue;
      // Sentences are dropped in every section, or only in the named one.
      plan.sections[i].body = map_sentences(plan.sections[i].body, [&](const std::string& s) {
        return in_scope(s, what) ? std::string() : s;
      });
    }
    return finish(plan, sections);
  }
  std::string from, to, scope;
  if (std::regex_match(said, m, kInstead)) {
    // "say X instead of Y" puts the new wording first, so the groups are swapped compared with
    // kReplace.
    from = strip_article(m[2].str());
    to = strip_article(m[1].str());
  } else if (std::regex_match(said, m, kReplace)) {
    from = strip_article(m[1].str());
    to = strip_article(m[2].str());
    scope = m[3].matched ? strip_article(m[3].str()) : "";
    // "change the impression to ..." sets a section.
    int target = find_section(sections, from);
    if (target >= 0 && scope.empty()) {
      plan.change_type = "replace";
      // The section's whole body is replaced: "change the impression to normal study" sets it to
      // "Normal study."
      plan.sections[target].body = sentence_case(to);
      return finish(plan, sections);
    }
  }
  if (!from.empty()) {
    plan.change_type = "replace";
    static const regex kScopeTail(R"(\s+(?:finding|findings|sentence|line|statement|section)$)",
                                  icase);
    // "the kidney finding" is narrowed to "kidney" for sentence selection; the section lookup
    // below uses the full scope.
    std::string scope_words = std::regex_replace(scope, kScopeTail, "");
    // A scope that names a section limits replacement to that section, and all of its sentences
    // are edited there.
    int only = scope.empty() ? -1 : find_section(sections, scope);
    if (!scope.empty() && only < 0) {
      // The scope must select something, else " in ..." belonged to the new wording.
      bool any = false;
      for (const auto& s : sections)
        for (const auto& sentence : split_sentences(s.body))
          any = any || in_scope(sentence, scope_words);
      // Example: in "change cyst to simple cyst in upper pole", when no sentence mentions "upper
      // pole", the wording becomes "simple cyst in upper pole" and every sentence is in scope.
      if (!any) {
        to += " in " + scope;
        scope_words.clear();
      }
    }
    int count = 0;
    for (size_t i = 0; i < plan.sections.size(); ++i) {
      if (only >= 0 && static_cast<int>(i) != only) continue;
      plan.sections[i].body = map_sentences(plan.sections[i].body, [&](const std::string& s) {
        // Without a section, sentences outside the scope words keep their text even if they
        // contain the phrase.
        if (only < 0 && !in_scope(s, scope_words)) return s;
        return replace_words(s, from, to, &count);
      });
    }
    return finish(plan, sections);
  }
  if (std::regex_match(said, m, kAdd)) {
    plan.change_type = "add";
    std::string text = m[1].str();
    int target = -1;
    if (m[2].matched) {
      target = find_section(sections, m[2].str());
      // The phrase is kept as part of the added text when it names no section.
      if (target < 0) text += " in " + m[2].str();  // "add ... in the left lobe"
    }
    // Additions with no usable section go to FINDINGS or a FINDINGS alias, else to the first
    // section.
    if (target < 0) target = findings_section(sections);
    if (target < 0) {
      plan.redirect = true;
      plan.reason = "The report has no section to add to.";
      return plan;
    }
    std::string& body = plan.sections[target].body;
    std::string line = sentence_case(text);
    // When the body ends with a numbered line, the new line takes the next number: after "2.
    // Spleen normal." it starts with "3. ".
    static const regex kLastNumber(R"((?:^|\n)\s*(\d+)[.)][^\n]*$)");
    std::smatch last;
    if (std::regex_search(body, last, kLastNumber)) {
      line = std::to_string(std::stoi(last[1].str()) + 1) + ". " + line;
    }
    // The new line always goes at the end of the body.
    body = body.empty() ? line : body + "\n" + line;
    return finish(plan, sections);
  }
  // Any instruction that fits none of the patterns is handed on as a redirect, with the sections
  // untouched.
  plan.redirect = true;
  plan.change_type = "unknown";
  plan.reason = "The instruction could not be applied section by section.";
  return plan;
}

}  // namespace qf
