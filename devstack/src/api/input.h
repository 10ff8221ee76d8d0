// Reading and checking JSON request bodies; every failure names the field.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/http.h"
#include "core/result.h"

namespace qf {

// Parses the body as a JSON object (400 for malformed JSON, 422 for another JSON type).
Result<nlohmann::json> json_object_body(const Request& request);

// Optional fields: absent or null give nullopt; a wrong type is a 422 naming the field.
Result<std::optional<std::string>> opt_string(const nlohmann::json& body, const char* key,
                                              size_t max_length = 100'000);
Result<std::optional<int64_t>> opt_int(const nlohmann::json& body, const char* key);
Result<std::optional<double>> opt_number(const nlohmann::json& body, const char* key);
Result<std::optional<bool>> opt_bool(const nlohmann::json& body, const char* key);

// Required fields; `non_blank` also refuses text that is empty after trimming.
Result<std::string> req_string(const nlohmann::json& body, const char* key, bool non_blank,
                               size_t max_length = 100'000);
Result<int64_t> req_int(const nlohmann::json& body, const char* key);

inline Response error_response(const Error& error) {
  return Response::error(error.status, error.detail);
}

// Parses a stored JSON text column; null or unreadable text gives `fallback`.
nlohmann::json parse_stored(const nlohmann::json& column, nlohmann::json fallback = nullptr);

// Stored 0/1 as a JSON boolean.
inline bool flag(const nlohmann::json& column) {
  return column.is_number_integer() && column.get<int64_t>() != 0;
}

}  // namespace qf
