/*
 * Table-driven checks cover three things: the total_pages, has_next and has_prev fields of
 * pagination_json; parse_page_request refusing bad query values with a 422 that names the field;
 * and the default page size with the offset derived from it.
 */
#include "core/pagination.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(Pagination, EdgePagesTable) {
  // Requested page and page size, total item count, then the expected page count and flags.
  struct Case {
    int64_t page, size, total, pages;
    bool next, prev;
  };
  // For example, 13 items at 12 per page round up to 2 pages; page 5 lies past the end, yet
  // has_prev stays true.
  const Case cases[] = {
      {1, 12, 0, 0, false, false},   // empty list
      {1, 12, 12, 1, false, false},  // exactly one full page
      {1, 12, 13, 2, true, false},   // one item spills over
      {2, 12, 13, 2, false, true},   // last, partial page
      {5, 12, 13, 2, false, true},   // beyond the end: no next, still a previous
  };
  for (const auto& c : cases) {
    auto json = pagination_json(PageRequest{c.page, c.size}, c.total);
    EXPECT_EQ(json["total_pages"], c.pages) << c.page << "/" << c.total;
    EXPECT_EQ(json["has_next"], c.next) << c.page << "/" << c.total;
    EXPECT_EQ(json["has_prev"], c.prev) << c.page << "/" << c.total;
  }
}

TEST(Pagination, RejectsOutOfRangeAndNonIntegers) {
  // Each map holds a single bad parameter; the last value overflows a 64-bit integer.
  const std::map<std::string, std::string> bad[] = {{{"page", "0"}},
                                                    {{"page", "-1"}},
                                                    {{"page", "x"}},
                                                    {{"page", "1.5"}},
                                                    {{"page_size", "0"}},
                                                    {{"page_size", "101"}},
                                                    {{"page", "99999999999999999999"}}};
  for (const auto& query : bad) {
    auto result = parse_page_request(query, 12);
    ASSERT_FALSE(result.ok()) << query.begin()->first << "=" << query.begin()->second;
    EXPECT_EQ(result.error().status, 422);
    // The detail must name the offending parameter, taken from the map's only key.
    EXPECT_NE(result.error().detail.find(query.begin()->first), std::string::npos);
  }
}

TEST(Pagination, DefaultsAndOffset) {
  // page_size is absent, so the default 12 applies and offset is (3 − 1) × 12 = 24.
  auto result = parse_page_request({{"page", "3"}}, 12);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result->page_size, 12);
  EXPECT_EQ(result->offset(), 24);
}

}  // namespace
}  // namespace qf
