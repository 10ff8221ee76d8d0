// Page arithmetic for every paged list of the service.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/result.h"

namespace qf {

inline constexpr int64_t kMaxPageSize = 100;

// A validated page request: page from 1, page size from 1 to kMaxPageSize.
struct PageRequest {
  int64_t page = 1;
  int64_t page_size = 20;
  int64_t offset() const { return (page - 1) * page_size; }
};

// Reads `page` and `page_size` from the query; absent keys take the defaults.
Result<PageRequest> parse_page_request(const std::map<std::string, std::string>& query,
                                       int64_t default_page_size);

// The `pagination` record for a page of a list with `total` items.
nlohmann::json pagination_json(const PageRequest& request, int64_t total);

// Parses a whole decimal integer (optional sign); nullopt on anything else or overflow.
std::optional<int64_t> parse_int(const std::string& text);

// Reads an optional boolean query value ("true"/"false"/"1"/"0"); an error names the key.
Result<std::optional<bool>> parse_bool_query(const std::map<std::string, std::string>& query,
                                             const std::string& key);

}  // namespace qf
