// Report generation as an event stream, and its two resumes after a question to the user.
#include "api/common.h"
#include "api/input.h"
#include "api/stream_common.h"
#include "core/text.h"
#include "core/time_util.h"

namespace qf {

namespace {

// Turns a dictated transcript into a stream of events for one stored report. It pauses with an
// "interrupt" event when it needs the user's answer and resumes through two further endpoints.
// generate_report_stream creates or checks the report and both resumes check ownership; all three
// then hand off to generation, which updates the report row, parses the dictation, settles the
// template and writes the report text. Storing the new version is attached to the format_and_store
// event. In selected_template_id, kWriteTemplate asks for a new template, 0 means no template and
// positive values are template ids.
constexpr int64_t kWriteTemplate = -1;  // the user asked for a template written for the study

// Maps the dictated gender to its stored code: "male" becomes "M", "female" becomes "F", empty
// stays empty, and any other text, e.g. "unknown", becomes "Other".
std::string stored_gender(const std::string& gender) {
  if (gender == "male") return "M";
  if (gender == "female") return "F";
  return gender.empty() ? "" : "Other";
}

// Creates the user's template for a study that has none that fits.
Result<TemplateInfo> write_template(Db& db, const std::string& uid, const StudyChoice& study) {
  // The new template gets the modality's default sections and is marked as the user's own. Its id
  // comes from last_insert_id, so no other insert may run on db between the exec and that call.
  TemplateInfo t;
  t.name = study_label(study) + " (generated)";
  t.sections = default_sections(study.modality);
  t.own = true;
  const std::string now = iso_utc_ms(now_ms());
  auto ok = db.exec(
      "INSERT INTO templates(user_id, name, study_fk, structure, description, created_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      {uid, t.name, study.id, nlohmann::json{{"sections", t.sections}}.dump(),
       "Written for a dictated " + study_label(study) + " study.", now, now});
  if (!ok) return ok.error();
  t.id = db.last_insert_id();
  return t;
}

// The first choices are the candidates already found for the study, each flagged as a system
// template when the user does not own it. The study name and modality in each entry come from
// `study`, not from the template.
Result<nlohmann::json> template_choices(Db& db, const std::string& uid,
                                        const std::vector<TemplateInfo>& candidates,
                                        const StudyChoice& study) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& t : candidates)
    list.push_back({{"id", t.id},
                    {"name", t.name},
                    {"study_name", study.study_name},
                    {"modality", study.modality},
                    {"is_system_template", !t.own}});
  // Only when there are no candidates does it fall back to active templates of the same modality
  // that the user owns or that are system templates, ordered by id. In this case the system flag
  // comes from the owner column differing from the caller.
  if (!list.empty()) return list;
  // Nothing for the study itself: offer the templates of the same modality.
  auto rows = db.query(
      "SELECT t.id, t.name, t.user_id, s.study_name, s.modality FROM templates t JOIN studies s "
      "ON s.id = t.study_fk WHERE s.modality = ? AND t.is_active = 1 AND (t.user_id = ? OR "
      "t.is_system_template = 1) ORDER BY t.id",
      {study.modality, uid});
  if (!rows) return rows.error();
  for (const auto& r : *rows)
    list.push_back({{"id", r["id"]},
                    {"name", r["name"]},
                    {"study_name", r["study_name"]},
                    {"modality", r["modality"]},
                    {"is_system_template", r["user_id"] != uid}});
  return list;
}

// Builds the events of one generation over the stored report `report_id`.
// `selected` is the user's answer to the template question, when this is that resume.
Response generation(Request& request, AppContext& ctx, int64_t report_id,
                    const std::string& transcript, std::optional<int64_t> selected) {
  Db& db = ctx.db();
  const std::string& uid = request.caller.uid;
  // The dictation is parsed and matched against all stored studies on every call, including
  // resumes, so an updated transcript can change the study.
  Dictation dictation = read_dictation(transcript);
  auto studies = load_studies(db);
  if (!studies) return error_response(studies.error());
  StudyChoice study = match_study(dictation, *studies);

  // COALESCE keeps the stored age and gender when this dictation has none. An age of 0 or less and
  // an empty gender are bound as null, so only values present in the transcript overwrite the row.
  auto saved = db.exec(
      "UPDATE reports SET transcript = ?, age = COALESCE(?, age), gender = COALESCE(?, gender), "
      "updated_at = ? WHERE id = ?",
      {transcript, dictation.age > 0 ? nlohmann::json(dictation.age) : nlohmann::json(nullptr),
       dictation.gender.empty() ? nlohmann::json(nullptr)
                                : nlohmann::json(stored_gender(dictation.gender)),
       iso_utc_ms(now_ms()), report_id});
  if (!saved) return error_response(saved.error());

  // After this point, a failure returns a plain error response and drops the events pushed so far.
  // Each early stream_response sends only the events pushed up to that point.
  auto stream = new_stream(request, ctx);
  auto& events = stream->events;
  // Events added with push carry no work; only format_and_store gets a storing step attached.
  auto push = [&](nlohmann::json e) { events.push_back({std::move(e), nullptr}); };
  push(event("report_id", {{"report_id", report_id}}));
  push(node_event("routing", {{"route", selected ? "resume_template" : "generate"}}));
  nlohmann::json findings = nlohmann::json::array();
  for (const auto& f : dictation.findings)
    findings.push_back({{"organ", f.organ},
                        {"laterality", f.laterality},
                        {"negated", f.negated},
                        {"measurements", f.measurements},
                        {"text", f.text}});
  // A gender of "*" stands for one the dictation did not state.
  push(node_event("extractor", {{"patient_metadata",
                                 {{"age", dictation.age},
                                  {"gender", dictation.gender.empty() ? "*" : dictation.gender}}},
                                {"template", {{"mod_study_name", study_label(study)}}},
                                {"findings", findings}}));

  // A missing gender or an unmatched study (id 0) stops with an interrupt, except on the template
  // resume. The check reads only the current dictation, not the columns stored on the report, so
  // an updated transcript that still lacks them interrupts again.
  if (!selected && (dictation.gender.empty() || study.id == 0)) {
    nlohmann::json missing = nlohmann::json::array();
    if (dictation.gender.empty()) missing.push_back("gender");
    if (study.id == 0) missing.push_back("study_name");
    push(event("interrupt", {{"report_id", report_id},
                             {"interrupt_data",
                              {{"type", "age_gender_study"},
                               {"missing_fields", missing},
                               {"current_transcript", transcript}}}}));
    return stream_response(stream);
  }

  std::optional<TemplateInfo> chosen;
  // A positive selection must be a template the caller can use. Its study replaces the matched
  // one, so the template decides the study label used below.
  if (selected && *selected > 0) {
    auto found = usable_template(db, uid, *selected);
    if (!found) return error_response(found.error());
    if (!*found)
      return Response::error(404, "Template " + std::to_string(*selected) + " not found");
    chosen = (*found)->first;
    study = (*found)->second;
    push(node_event("hitl_template", {{"template", template_json(&*chosen, study)}}));
  } else if (selected && *selected == kWriteTemplate) {
    // With no matched study, the loop keeps the last study whose modality is "OTHER". If there is
    // none, study stays unmatched and is used as it is.
    if (study.id == 0) {
      for (const auto& s : *studies)
        if (s.modality == "OTHER") study = s;
    }
    auto written = write_template(db, uid, study);
    if (!written) return error_response(written.error());
    chosen = *written;
    push(node_event("template_gen", {{"template", template_json(&*chosen, study)}}));
  } else if (selected) {  // 0: a report without a template
    push(node_event("hitl_template", {{"template", template_json(nullptr, study)}}));
  } else {
    // Without a selection, the study's templates are ranked against the transcript. A missing
    // pick, or a confidence below kTemplateConfidenceNeeded, asks the user to choose; otherwise
    // the pick is used directly.
    auto candidates = templates_for_study(db, uid, study.id);
    if (!candidates) return error_response(candidates.error());
    TemplateSelection pick = select_template(transcript, *candidates);
    if (!pick.chosen || pick.confidence < kTemplateConfidenceNeeded) {
      auto choices = template_choices(db, uid, *candidates, study);
      if (!choices) return error_response(choices.error());
      push(event("interrupt", {{"report_id", report_id},
                               {"interrupt_data",
                                {{"type", "template_selection_input"},
                                 {"filtered_templates", *choices},
                                 {"study_name", study_label(study)},
                                 {"message", "Choose a template for " + study_label(study) + "."},
                                 {"selector_confidence", pick.confidence},
                                 {"selector_reasoning", pick.reasoning}}}}));
      return stream_response(stream);
    }
    chosen = *pick.chosen;
    push(node_event("select_template",
                    {{"template", template_json(&*chosen, study, pick.confidence)},
                     {"reasoning", pick.reasoning}}));
  }

  auto macros = active_macros(db, uid);
  if (!macros) return error_response(macros.error());
  auto prefs = writing_prefs(db, uid);
  if (!prefs) return error_response(prefs.error());
  // Without a chosen template, the layout keeps its default sections and protocol.
  ReportLayout layout;
  if (chosen) {
    layout.sections = chosen->sections;
    layout.protocol = chosen->protocol;
  }
  // An unmatched study gives an empty study name in the layout, and the title "Report" below.
  layout.study = study.id ? study_label(study) : "";
  WrittenReport report = write_report(dictation, layout, *macros, *prefs);

  nlohmann::json matched = nlohmann::json::array();
  for (const Macro* m : report.macros_used)
    matched.push_back({{"id", m->id}, {"pathology", m->pathology}});
  push(node_event("macro_match", {{"matched_macros", matched}}));
  push(event("report_shell", {{"prose", report.shell}}));
  // Each observation line goes out as its own event with its index, followed by the full
  // observations prose.
  for (size_t i = 0; i < report.lines.size(); ++i)
    push(event("observation_line", {{"content", report.lines[i]}, {"index", i}}));
  push(event("observations_done", {{"prose", report.observations}}));
  push(event("impression_advice", {{"prose", report.impression_advice}}));

  // template_id is null when no template was used, e.g. after a selection of 0.
  nlohmann::json template_id = chosen ? nlohmann::json(chosen->id) : nlohmann::json(nullptr);
  std::string title = study.id ? study_label(study) : "Report";
  // The storing step is captured by value because it runs later, just before this event is sent,
  // after generation has returned and its locals are gone.
  events.push_back(
      {node_event("format_and_store", {{"restructure_report", report.text},
                                       {"diagnosis_tags", report.tags},
                                       {"report_id", report_id}}),
       stored(ctx,
              [report_id, text = report.text, tags = report.tags, template_id,
               title](Db& db) -> Result<bool> {
                // The new version is labelled "Generated", and its version_id is then used to
                // attach the diagnosis tags as JSON text.
                auto version = add_version(db, report_id, text, "Generated", template_id);
                if (!version) return version.error();
                auto ok = db.exec("UPDATE report_versions SET diagnosis_tags = ? WHERE id = ?",
                                  {nlohmann::json(tags).dump(), (*version)["version_id"]});
                if (!ok) return ok.error();
                // COALESCE sets the title only when the report has none, so a later generation
                // does not rename it.
                ok = db.exec("UPDATE reports SET title = COALESCE(title, ?) WHERE id = ?",
                             {title, report_id});
                if (!ok) return ok.error();
                return true;
              })});
  push(event("done", {{"report_id", report_id}}));
  return stream_response(stream);
}

Response generate_report_stream(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto transcript = req_string(*body, "transcript_text", true);
  if (!transcript) return error_response(transcript.error());
  auto report_id = opt_int(*body, "report_id");
  if (!report_id) return error_response(report_id.error());
  Db& db = ctx.db();
  // An absent, null or non-positive report_id creates a new report for the caller that holds the
  // transcript. A positive one must be the caller's own report.
  int64_t id = report_id->value_or(0);
  if (id > 0) {
    auto row = own_report(db, request.caller.uid, id);
    if (!row) return error_response(row.error());
  } else {
    const std::string now = iso_utc_ms(now_ms());
    auto ok = db.exec(
        "INSERT INTO reports(user_id, transcript, created_at, updated_at) VALUES (?, ?, ?, ?)",
        {request.caller.uid, *transcript, now, now});
    if (!ok) return error_response(ok.error());
    // The new id has to be read right after the insert, before any other statement runs on db.
    id = db.last_insert_id();
  }
  return generation(request, ctx, id, *transcript, std::nullopt);
}

Response resume_age_gender_study(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto report_id = req_int(*body, "report_id");
  if (!report_id) return error_response(report_id.error());
  // The updated transcript replaces the stored one and the whole generation reruns, so the gender
  // and study checks are repeated on it.
  auto transcript = req_string(*body, "updated_transcript", true);
  if (!transcript) return error_response(transcript.error());
  auto row = own_report(ctx.db(), request.caller.uid, *report_id);
  if (!row) return error_response(row.error());
  return generation(request, ctx, *report_id, *transcript, std::nullopt);
}

Response resume_template_selection(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto report_id = req_int(*body, "report_id");
  if (!report_id) return error_response(report_id.error());
  auto selected = req_int(*body, "selected_template_id");
  if (!selected) return error_response(selected.error());
  // Values below -1 are refused. -1 writes a template, 0 generates without one, and positive ids
  // are looked up inside generation.
  if (*selected < kWriteTemplate) {
    return Response::error(422, "Field 'selected_template_id' must be a template id, -1 or 0");
  }
  auto row = own_report(ctx.db(), request.caller.uid, *report_id);
  if (!row) return error_response(row.error());
  // The transcript comes from the report row, which generation updated before it interrupted, so
  // this resume carries no text of its own.
  std::string transcript = (*row)["transcript"].get<std::string>();
  // A transcript that is blank after trimming cannot be regenerated, so the answer is a 409.
  if (trim(transcript).empty())
    return Response::error(409, "Report " + std::to_string(*report_id) + " has no dictation");
  return generation(request, ctx, *report_id, transcript, *selected);
}

}  // namespace

void add_generation_routes(Router& router) {
  router.add("POST", "/api/v3/report-generation/generate-report-stream", generate_report_stream);
  router.add("POST", "/api/v3/report-generation/resume-age-gender-study-stream",
             resume_age_gender_study);
  router.add("POST", "/api/v3/report-generation/resume-template-selection-stream",
             resume_template_selection);
}

}  // namespace qf
