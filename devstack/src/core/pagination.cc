/*
 * Parses and checks the paging values of a list request and builds the pagination record sent back
 * with each page. parse_page_request reads `page` and `page_size` through read_positive, which
 * relies on parse_int for the digits. The resulting PageRequest's offset feeds a query's
 * LIMIT/OFFSET, and pagination_json later reports totals for that same request. Every bad value
 * becomes a 422 Error that names the key.
 */
#include "core/pagination.h"

#include <cerrno>
#include <cstdlib>

namespace qf {

std::optional<int64_t> parse_int(const std::string& text) {
  // No int64 value has more than 20 characters (19 digits plus a sign), so longer text is refused
  // before strtoll runs; a lone sign is refused just below.
  if (text.empty() || text.size() > 20) return std::nullopt;
  size_t start = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (start == text.size()) return std::nullopt;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  errno = 0;
  char* end = nullptr;
  long long value = std::strtoll(text.c_str(), &end, 10);
  // The digit loop already rules out trailing junk, so this mainly catches ERANGE for values past
  // the int64 range, such as "99999999999999999999".
  if (errno == ERANGE || end != text.c_str() + text.size()) return std::nullopt;
  return static_cast<int64_t>(value);
}

namespace {

Result<int64_t> read_positive(const std::map<std::string, std::string>& query,
                              const std::string& key, int64_t fallback, int64_t max) {
  auto it = query.find(key);
  // An absent key takes the fallback, which is not checked against max.
  if (it == query.end()) return fallback;
  auto value = parse_int(it->second);
  if (!value) return Error{422, "query parameter '" + key + "' must be an integer"};
  if (*value < 1) return Error{422, "query parameter '" + key + "' must be at least 1"};
  if (*value > max) {
    return Error{422, "query parameter '" + key + "' must be at most " + std::to_string(max)};
  }
  return *value;
}

}  // namespace

Result<PageRequest> parse_page_request(const std::map<std::string, std::string>& query,
                                       int64_t default_page_size) {
  // A page number is bounded so that the offset cannot overflow.
  auto page = read_positive(query, "page", 1, 1'000'000);
  if (!page) return page.error();
  auto size = read_positive(query, "page_size", default_page_size, kMaxPageSize);
  if (!size) return size.error();
  return PageRequest{*page, *size};
}

nlohmann::json pagination_json(const PageRequest& request, int64_t total) {
  // Ceiling division: 25 items at page size 12 give (25 + 11) / 12 = 3 pages. Zero items give 0
  // pages, so has_next is false even on page 1.
  int64_t total_pages = total == 0 ? 0 : (total + request.page_size - 1) / request.page_size;
  return {{"page", request.page},
          {"page_size", request.page_size},
          {"total", total},
          {"total_pages", total_pages},
          {"has_next", request.page < total_pages},
          {"has_prev", request.page > 1}};
}

Result<std::optional<bool>> parse_bool_query(const std::map<std::string, std::string>& query,
                                             const std::string& key) {
  auto it = query.find(key);
  if (it == query.end()) return std::optional<bool>{};
  const std::string& v = it->second;
  // Only these six spellings are accepted; "TRUE" or "yes" ends in the 422 below.
  if (v == "true" || v == "1" || v == "True") return std::optional<bool>{true};
  if (v == "false" || v == "0" || v == "False") return std::optional<bool>{false};
  return Error{422, "query parameter '" + key + "' must be true or false"};
}

}  // namespace qf
