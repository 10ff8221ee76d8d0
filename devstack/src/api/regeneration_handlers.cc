// Regeneration of a stored report from an instruction: section by section as a stream, in full
// with a template as a stream of text, and as one answer for the main window.
#include <algorithm>

#include "api/common.h"
#include "api/input.h"
#include "api/stream_common.h"
#include "core/text.h"
#include "pipeline/instruction.h"

namespace qf {

namespace {

// Output of rebuild. template_id is JSON so it can be null when no template was used.
// template_record is sent to the client as the hitl_template event.
struct Rebuilt {
  std::string text;
  std::vector<std::string> tags;
  nlohmann::json template_record;
  nlohmann::json template_id;
};

// Writes the report again from its dictation in a template (`template_id` <= 0: the template
// of the latest version, if any). A report made without a dictation is rewritten from the
// findings it holds.
Result<Rebuilt> rebuild(Db& db, const std::string& uid, const nlohmann::json& report_row,
                        const nlohmann::json& latest, int64_t template_id) {
  // A template_id of 0 or less falls back to the latest version's template when that is stored as
  // an integer. For example, a request with 0 and a latest version with template 12 rebuilds in
  // template 12.
  if (template_id <= 0 && !latest.is_null() && latest["template_id"].is_number_integer())
    template_id = latest["template_id"].get<int64_t>();
  std::string transcript = report_row["transcript"].get<std::string>();
  std::vector<Section> old = split_sections(version_text(latest));
  std::string history;
  auto findings = read_dictation(transcript).findings;
  // The transcript counts as dictated when any finding it yields has an organ, pathology or
  // measurements.
  bool dictated = std::any_of(findings.begin(), findings.end(), [](const Finding& f) {
    return !f.organ.empty() || !f.pathology.empty() || !f.measurements.empty();
  });
  // Without such a finding, the transcript is replaced by the bodies of the latest version's
  // FINDINGS, OBSERVATIONS and unnamed sections, one per line. The last HISTORY or CLINICAL
  // INDICATION body is kept as the history.
  if (!dictated) {
    transcript.clear();
    for (const auto& s : old) {
      if (s.name == "FINDINGS" || s.name == "OBSERVATIONS" || s.name.empty())
        transcript += s.body + "\n";
      if (s.name == "HISTORY" || s.name == "CLINICAL INDICATION") history = s.body;
    }
  }
  Dictation dictation = read_dictation(transcript);
  // History taken from the old sections is used only when the re-read dictation gives none of its
  // own.
  if (dictation.history.empty()) dictation.history = history;
  auto studies = load_studies(db);
  if (!studies) return studies.error();
  // The study matched from the dictation is used unless a template is found below.
  StudyChoice study = match_study(dictation, *studies);
  Rebuilt out;
  ReportLayout layout;
  out.template_id = nullptr;
  // Default record, built from the matched study, for when no template applies.
  out.template_record = template_json(nullptr, study);
  if (template_id > 0) {
    // A lookup error is returned as it is. An empty result becomes a 404 naming the template id.
    auto found = usable_template(db, uid, template_id);
    if (!found) return found.error();
    if (!*found) return Error{404, "Template " + std::to_string(template_id) + " not found"};
    // The template's own study replaces the matched one, and its sections and protocol shape the
    // layout.
    study = (*found)->second;
    layout.sections = (*found)->first.sections;
    layout.protocol = (*found)->first.protocol;
    out.template_id = template_id;
    out.template_record = template_json(&(*found)->first, study);
  }
  // A study whose id is 0 gets an empty label.
  layout.study = study.id ? study_label(study) : "";
  auto macros = active_macros(db, uid);
  if (!macros) return macros.error();
  auto prefs = writing_prefs(db, uid);
  if (!prefs) return prefs.error();
  // The caller's active macros and writing preferences both feed the writer. A failure loading
  // either stops the rebuild.
  WrittenReport report = write_report(dictation, layout, *macros, *prefs);
  out.text = report.text;
  out.tags = report.tags;
  return out;
}

// The requested report's id, its row (owned by the caller) and its latest version row, which is
// null when the report has no versions.
struct Loaded {
  int64_t report_id;
  nlohmann::json row, latest;
};

// report_id is required. own_report gives a 404 for another user's report, so every later step
// acts only on the caller's report.
Result<Loaded> load_report(Request& request, AppContext& ctx, const nlohmann::json& body) {
  auto report_id = req_int(body, "report_id");
  if (!report_id) return report_id.error();
  auto row = own_report(ctx.db(), request.caller.uid, *report_id);
  if (!row) return row.error();
  auto latest = latest_version(ctx.db(), *report_id);
  if (!latest) return latest.error();
  return Loaded{*report_id, *row, *latest};
}

// Builds the storing action paired with a format_and_store event. The lambda captures by value, so
// it holds its own copies of text, template id and tags after the handler returns.
std::function<std::optional<std::string>()> store_version(
    AppContext& ctx, int64_t report_id, std::string text, nlohmann::json template_id,
    std::optional<std::vector<std::string>> tags) {
  return stored(ctx, [=](Db& db) -> Result<bool> {
    // The new version is labelled "Regenerated". A null template_id lets add_version keep the
    // previous version's template.
    auto version = add_version(db, report_id, text, "Regenerated", template_id);
    if (!version) return version.error();
    // add_version copies the previous version's tags. When tags are given they replace that copy
    // as JSON text; std::nullopt leaves the copy in place.
    if (tags) {
      auto ok = db.exec("UPDATE report_versions SET diagnosis_tags = ? WHERE id = ?",
                        {nlohmann::json(*tags).dump(), (*version)["version_id"]});
      if (!ok) return ok.error();
    }
    return true;
  });
}

// Streams a section-by-section edit of the caller's report driven by the required user_input
// instruction.
Response surgical_regenerate_stream(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto instruction = req_string(*body, "user_input", true, 10'000);
  if (!instruction) return error_response(instruction.error());
  auto loaded = load_report(request, ctx, *body);
  if (!loaded) return error_response(loaded.error());
  std::vector<Section> sections = split_sections(version_text(loaded->latest));
  EditPlan plan = interpret_instruction(sections, *instruction);

  auto stream = new_stream(request, ctx);
  auto push = [&](nlohmann::json e) { stream->events.push_back({std::move(e), nullptr}); };
  push(event("change_analysis", {{"execution_path", plan.execution_path},
                                 {"change_type", plan.change_type},
                                 {"affected_sections", plan.affected_sections},
                                 {"reasoning", plan.reason}}));
  // On a redirect only the redirect event follows, and no version is stored. A plan that is
  // neither a redirect nor surgical produces only change_analysis and done.
  if (plan.redirect) {
    push(event("full_rebuild_redirect"));
  } else if (plan.execution_path == "surgical") {
    // Walks all plan sections in order and emits only those named in affected_sections.
    for (const auto& s : plan.sections) {
      if (std::find(plan.affected_sections.begin(), plan.affected_sections.end(), s.name) !=
          plan.affected_sections.end())
        push(event("section_complete", {{"section", s.name}, {"content", s.body}}));
    }
    std::string text = compose_report(plan.sections);
    // This event is paired with store_version, so the recomposed report is saved as a new version.
    // Its template and tags come from the previous version.
    stream->events.push_back({node_event("format_and_store", {{"restructure_report", text}}),
                              store_version(ctx, loaded->report_id, text, nullptr, std::nullopt)});
  }
  // "done" is queued last in every branch.
  push(event("done", {{"report_id", loaded->report_id}}));
  return stream_response(stream);
}

// Text pieces of a few words each, as a writer produces them.
std::vector<std::string> tokens_of(const std::string& text) {
  std::vector<std::string> out;
  std::string piece;
  int words = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    piece.push_back(text[i]);
    bool boundary = (text[i] == ' ' || text[i] == '\n') &&
                    (i + 1 == text.size() || (text[i + 1] != ' ' && text[i + 1] != '\n'));
    if (boundary && ++words == 3) {
      out.push_back(piece);
      piece.clear();
      words = 0;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

// Streams a full rebuild of the caller's report, optionally in a given template, as token pieces
// followed by a storing event.
Response full_regenerate_stream(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  // template_id is optional. When it is absent, 0 is passed and rebuild uses the latest version's
  // template.
  auto template_id = opt_int(*body, "template_id");
  if (!template_id) return error_response(template_id.error());
  auto loaded = load_report(request, ctx, *body);
  if (!loaded) return error_response(loaded.error());
  auto rebuilt =
      rebuild(ctx.db(), request.caller.uid, loaded->row, loaded->latest, template_id->value_or(0));
  if (!rebuilt) return error_response(rebuilt.error());

  auto stream = new_stream(request, ctx);
  auto push = [&](nlohmann::json e) { stream->events.push_back({std::move(e), nullptr}); };
  push(event("report_id", {{"report_id", loaded->report_id}}));
  push(node_event("hitl_template", {{"template", rebuilt->template_record}}));
  std::string written = rebuilt->text;
  // Tags are appended only to the streamed text; the stored version keeps rebuilt->text. For
  // example, tags x and y add "\n\nDIAGNOSTIC_TAGS: x, y".
  if (!rebuilt->tags.empty()) {
    std::string tags;
    for (const auto& t : rebuilt->tags) tags += (tags.empty() ? "" : ", ") + t;
    written += "\n\nDIAGNOSTIC_TAGS: " + tags;
  }
  // The token events spell out `written` in pieces, all attributed to the generator node.
  for (const auto& piece : tokens_of(written))
    push({{"event", "token"},
          {"node", "generator"},
          {"data", {{"node", "generator"}, {"content", piece}}}});
  // rebuilt->tags always reaches store_version as an engaged optional. An empty tag list therefore
  // stores "[]" over the tags copied from the previous version.
  stream->events.push_back(
      {node_event("format_and_store",
                  {{"restructure_report", rebuilt->text}, {"diagnosis_tags", rebuilt->tags}}),
       store_version(ctx, loaded->report_id, rebuilt->text, rebuilt->template_id, rebuilt->tags)});
  push(event("done", {{"report_id", loaded->report_id}}));
  return stream_response(stream);
}

// The main window's regeneration: the same interpreter; whatever it cannot do section by
// section becomes a rebuild in the given template.
Response regenerate_report(Request& request, AppContext& ctx) {
  // Single-response regeneration for the main window. A missing user_input is treated as an empty
  // instruction.
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto instruction = opt_string(*body, "user_input", 10'000);
  if (!instruction) return error_response(instruction.error());
  auto template_id = opt_int(*body, "template_id");
  if (!template_id) return error_response(template_id.error());
  auto loaded = load_report(request, ctx, *body);
  if (!loaded) return error_response(loaded.error());
  Db& db = ctx.db();
  std::vector<Section> sections = split_sections(version_text(loaded->latest));
  EditPlan plan = interpret_instruction(sections, instruction->value_or(""));
  std::string text = version_text(loaded->latest);
  nlohmann::json used_template = nullptr;
  // A surgical plan without a redirect is recomposed from sections. "no_change" keeps the latest
  // text. Every other case, including a surgical plan with a redirect, is rebuilt in the requested
  // or previous template.
  if (plan.execution_path == "surgical" && !plan.redirect) {
    text = compose_report(plan.sections);
  } else if (plan.execution_path != "no_change") {
    auto rebuilt =
        rebuild(db, request.caller.uid, loaded->row, loaded->latest, template_id->value_or(0));
    if (!rebuilt) return error_response(rebuilt.error());
    text = rebuilt->text;
    used_template = rebuilt->template_id;
  }
  // A new version is added on every path, including no_change, where it repeats the latest text. A
  // null used_template inherits the previous version's template.
  auto version = add_version(db, loaded->report_id, text, "Regenerated", used_template);
  if (!version) return error_response(version.error());
  // The reported path is "full_rebuild" whenever the plan redirected, whatever the plan's own
  // path.
  return Response::ok({{"report_id", loaded->report_id},
                       {"restructure_report", text},
                       {"execution_path", plan.redirect ? "full_rebuild" : plan.execution_path},
                       {"version", *version}});
}

}  // namespace

// Registers the two v3 streams and the v2 single-response route without role sets, unlike the QC
// routes.
void add_regeneration_routes(Router& router) {
  router.add("POST", "/api/v3/report-regeneration/surgical-regenerate-stream",
             surgical_regenerate_stream);
  router.add("POST", "/api/v3/report-regeneration/full-regenerate-stream", full_regenerate_stream);
  router.add("POST", "/api/v2/report-regeneration/regenerate-report", regenerate_report);
}

}  // namespace qf
