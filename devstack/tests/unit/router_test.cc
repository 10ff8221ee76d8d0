/*
 * Checks Router matching: literal segments win over captures, and numeric captures fill ids while
 * other captures fill words, percent-decoded. Zero, negative, non-numeric or over-long paths find
 * no route. A known path under the wrong method sets path_known.
 */
#include "api/router.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

// Handler reply tagged with a route name.
Response named(const char* name) {
  return Response::ok({{"route", name}});
}

// Only method and path are set; ids and words start empty, and match is what fills them.
Request make(const char* method, const char* path) {
  Request request;
  request.method = method;
  request.path = path;
  return request;
}

TEST(Router, CapturesLiteralsFirstAndMethodMismatch) {
  Router router;
  router.add("GET", "/t/{id}", [](Request&, AppContext&) { return named("by-id"); });
  // Added after "/t/{id}", yet "/t/system" must reach it without putting anything in ids.
  router.add("GET", "/t/system", [](Request&, AppContext&) { return named("system"); });
  router.add("GET", "/u/{word}/x", [](Request&, AppContext&) { return named("word"); });

  Request by_id = make("GET", "/t/42");
  auto m = router.match(by_id);
  ASSERT_NE(m.route, nullptr);
  EXPECT_EQ(by_id.ids, std::vector<int64_t>{42});

  Request system = make("GET", "/t/system");
  ASSERT_NE(router.match(system).route, nullptr);
  EXPECT_TRUE(system.ids.empty());

  // "%40" must arrive decoded in words, so the capture holds an at-sign.
  Request word = make("GET", "/u/a%40b.io/x");
  ASSERT_NE(router.match(word).route, nullptr);
  EXPECT_EQ(word.words, std::vector<std::string>{"a@b.io"});

  // Zero, a negative number, letters and an extra segment must all miss the {id} route.
  for (const char* path : {"/t/0", "/t/-3", "/t/abc", "/t/1/2"}) {
    Request r = make("GET", path);
    EXPECT_EQ(router.match(r).route, nullptr) << path;
  }
  // The path exists under GET only, so the result must have no route but still report the path as
  // known.
  Request wrong_method = make("DELETE", "/t/5");
  auto mismatch = router.match(wrong_method);
  EXPECT_EQ(mismatch.route, nullptr);
  EXPECT_TRUE(mismatch.path_known);
}

}  // namespace
}  // namespace qf
