// Rule-based checking agents over a report's text. Each agent answers a list of result
// objects in the field names the client reads; an agent with nothing to say answers [].
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace qf {

// Runs every agent in a fixed order and answers the `agent_outputs` list:
//   clash_agent        a pathology negated in the findings but affirmed in the impression,
//                      or the other way round;
//   critical_agent     an affirmed critical finding (pneumothorax, haemorrhage, ...), valid
//                      only when the report says it was communicated;
//   missing_desc_agent an affirmed lesion (nodule, mass, cyst, ...) in a sentence without a size;
//   obvious_agent      an expected statement missing (impression; pleura in a chest report;
//                      ventricles in a brain report);
//   action_plan        one item with "Action 1", "Action 2", ... for the problems above.
nlohmann::json run_validator_agents(const std::string& report_text);

// True when the sentence mentions `term` only under a negation ("no pneumothorax",
// "pneumothorax is not seen"). Exposed for tests.
bool is_negated(const std::string& lower_sentence, size_t term_position, size_t term_length);

}  // namespace qf
