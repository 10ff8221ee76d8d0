// The QC edit stream, and the table of every streamed route.
#include <glib.h>

#include "api/input.h"
#include "api/stream_common.h"
#include "pipeline/qc_edit.h"

namespace qf {

// Declared here so add_stream_routes can register them together with the QC edit stream.
void add_generation_routes(Router& router);
void add_regeneration_routes(Router& router);

namespace {

// Runs the whole QC edit before any stream exists, then queues every event in order. The stream
// returned only replays that queue. Input errors come back as plain error responses, because no
// stream has been created yet.
Response edit_report_stream(Request& request, AppContext& ctx) {
  auto body = json_object_body(request);
  if (!body) return error_response(body.error());
  auto source = req_string(*body, "source_report", true, 200'000);
  if (!source) return error_response(source.error());
  auto correction = req_string(*body, "correction", true, 10'000);
  if (!correction) return error_response(correction.error());
  // patient_info is optional and may be null. When present it must be an object. It is only
  // checked and is not passed to run_qc_edit.
  if (body->contains("patient_info") && !(*body)["patient_info"].is_object() &&
      !(*body)["patient_info"].is_null()) {
    return Response::error(422, "Field 'patient_info' must be an object");
  }
  g_autofree char* uuid = g_uuid_string_random();
  std::string request_id = uuid;
  QcEdit edit = run_qc_edit(*source, *correction, request_id);

  auto stream = new_stream(request, ctx);
  // Queues an event with no store action attached (nullptr), unlike the events paired with a
  // storing callback in the regeneration streams.
  auto push = [&](nlohmann::json e) { stream->events.push_back({std::move(e), nullptr}); };
  push(event("request_id", {{"request_id", request_id}}));
  push(event("change_analysis", edit.change_analysis));
  // Only sections flagged as changed get a section_complete event. "done" then carries the full
  // edit result.
  for (const auto& section : edit.result["sections"]) {
    if (section["changed"].get<bool>())
      push(event("section_complete", {{"section", section["name"]}, {"content", section["body"]}}));
  }
  push(event("done", edit.result));
  return stream_response(stream);
}

}  // namespace

void add_stream_routes(Router& router) {
  add_generation_routes(router);
  add_regeneration_routes(router);
  // The role names are spelled out here and match kQcRoles in qc_handlers.cc.
  router.add("POST", "/api/v5/qc-review/edit-report-stream", edit_report_stream,
             {"qc_reviewer", "admin"});
}

}  // namespace qf
