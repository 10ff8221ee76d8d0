// Insights for administrators, computed from the stored QC reviews. Figures that need the
// organisation's reporting platform (turnaround times, bridged reports, submitted texts) are
// not available to this service and are answered as null or as empty lists.
#include <algorithm>
#include <cmath>
#include <map>

#include "api/common.h"
#include "api/input.h"
#include "core/pagination.h"
#include "core/time_util.h"

namespace qf {

namespace {

// Serves administrator insight endpoints from the stored QC reviews. Most handlers use
// LOAD_REVIEWS to read every review joined to its user, newest first, and then aggregate in memory
// by email, by rolling window or by IST day and week. Calendar buckets shift UTC milliseconds by
// the IST offset before taking a day number, while rolling windows count whole 24-hour days back
// from now. Endpoints that depend on platform data answer fixed shapes of nulls, zeros and empty
// lists, but still check their query parameters.
const std::set<std::string> kAdmin = {"admin"};
constexpr int64_t kDayMs = 86'400'000;
// 5 h 30 min is 19,800,000 ms. Adding it to a UTC time gives IST wall-clock milliseconds.
constexpr int64_t kIstOffsetMs = (5 * 60 + 30) * 60'000;  // the team works in IST

// One review reduced to the fields the handlers aggregate on. `when` is created_at in UTC ms, and
// `row` keeps the whole database row for columns that only some handlers read.
struct Review {
  std::string id, email, name, change_type, execution_path, created_at;
  int64_t when = 0;
  bool passed = false, escalated = false;
  size_t iterations = 0;
  nlohmann::json row;
};

// The inner join drops reviews whose user_id matches no user. Other handlers rely on the
// descending created_at order: front() of any per-user list is the newest review and back() the
// oldest.
Result<std::vector<Review>> load_reviews(Db& db) {
  auto rows = db.query(
      "SELECT q.*, u.email AS email, u.name AS user_name FROM qc_reviews q "
      "JOIN users u ON u.firebase_uid = q.user_id ORDER BY q.created_at DESC");
  if (!rows) return rows.error();
  std::vector<Review> out;
  for (auto& r : *rows) {
    Review v;
    v.id = r["id"];
    v.email = r["email"];
    v.name = r["user_name"];
    v.change_type = r["change_type"].is_string() ? r["change_type"].get<std::string>() : "";
    v.execution_path =
        r["execution_path"].is_string() ? r["execution_path"].get<std::string>() : "";
    v.created_at = r["created_at"];
    // An unparseable created_at gives 0, which is older than any window measured back from now,
    // yet the review still counts in totals.
    v.when = parse_iso_utc_ms(v.created_at).value_or(0);
    v.passed = flag(r["critic_passed"]);
    v.escalated = flag(r["escalated_to_full"]);
    // iterations counts the entries of the stored JSON array; null or unreadable text counts as 0.
    v.iterations = parse_stored(r["iterations"], nlohmann::json::array()).size();
    v.row = std::move(r);
    out.push_back(std::move(v));
  }
  return out;
}

// Percentage to one decimal: 2 of 3 gives round(666.67) / 10 = 66.7. A whole of 0 gives null
// instead of dividing.
nlohmann::json pct(int64_t part, int64_t whole) {
  if (whole == 0) return nullptr;
  return std::round(1000.0 * static_cast<double>(part) / static_cast<double>(whole)) / 10.0;
}

// Mean to two decimals: iterations 1, 2 and 2 give 5 / 3, then round(166.67) / 100 = 1.67. No
// reviews give null.
nlohmann::json average_iterations(const std::vector<const Review*>& reviews) {
  if (reviews.empty()) return nullptr;
  double sum = 0;
  for (auto* r : reviews) sum += static_cast<double>(r->iterations);
  return std::round(100.0 * sum / static_cast<double>(reviews.size())) / 100.0;
}

// Start of the IST day of a time, as UTC milliseconds.
int64_t ist_day_start(int64_t ms) {
  // Shifts into IST, takes the day number, then turns that IST midnight back into UTC. For
  // example, ms 0 lands on day 0 and returns -19,800,000, which is 18:30 UTC of the previous day.
  return utc_day(ms + kIstOffsetMs) * kDayMs - kIstOffsetMs;
}

// Counts non-empty change types. std::map iterates alphabetically and the strict > keeps the first
// maximum, so a tie goes to the earliest type. An empty result means no review had a type.
std::string top_change_type(const std::vector<const Review*>& reviews) {
  std::map<std::string, int> counts;
  for (auto* r : reviews)
    if (!r->change_type.empty()) counts[r->change_type]++;
  std::string best;
  int most = 0;
  for (const auto& [type, n] : counts)
    if (n > most) {
      most = n;
      best = type;
    }
  return best;
}

// Declares `loaded` and `reviews` in the calling handler and returns its error response when
// loading fails. It can therefore appear only once per handler, and `reviews` lives as long as
// that handler.
#define LOAD_REVIEWS(ctx)                             \
  auto loaded = load_reviews((ctx).db());             \
  if (!loaded) return error_response(loaded.error()); \
  const std::vector<Review>& reviews = *loaded

// Every figure is null and available is false.
Response platform_kpis(Request&, AppContext&) {
  return Response::ok({{"qc_today", nullptr},
                       {"qc_week", nullptr},
                       {"qc_month", nullptr},
                       {"median_minutes_per_report", nullptr},
                       {"accept_rate_pct", nullptr},
                       {"active_users_last_hour", nullptr},
                       {"on_break_now", nullptr},
                       {"available", false}});
}

// days and limit are still checked against 1–1000 so bad input gets a 422, but they do not change
// the empty answer shared by two routes.
Response platform_list(Request& request, AppContext&) {
  for (const char* key : {"days", "limit"}) {
    if (auto it = request.query.find(key); it != request.query.end()) {
      auto v = parse_int(it->second);
      if (!v || *v < 1 || *v > 1000)
        return Response::error(422,
                               std::string("query parameter '") + key + "' must be from 1 to 1000");
    }
  }
  return Response::ok({{"items", nlohmann::json::array()}, {"available", false}});
}

Response quorix_kpis(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  // today starts at the current IST midnight, while week and month are rolling 7- and 30-day
  // windows back from now.
  int64_t now = now_ms(), today = ist_day_start(now);
  int64_t n_today = 0, n_week = 0, n_month = 0, passed = 0;
  std::set<std::string> week_users, all_users;
  std::vector<const Review*> all;
  for (const auto& r : reviews) {
    all.push_back(&r);
    // Users are counted as distinct emails, both over all time and over the last 7 days.
    all_users.insert(r.email);
    if (r.when >= today) ++n_today;
    if (r.when >= now - 7 * kDayMs) {
      ++n_week;
      week_users.insert(r.email);
    }
    if (r.when >= now - 30 * kDayMs) ++n_month;
    if (r.passed) ++passed;
  }
  return Response::ok({{"quorix_today", n_today},
                       {"quorix_week", n_week},
                       {"quorix_month", n_month},
                       {"quorix_total", reviews.size()},
                       {"critic_pass_pct", pct(passed, static_cast<int64_t>(reviews.size()))},
                       {"avg_iterations", average_iterations(all)},
                       {"active_users_week", week_users.size()},
                       {"lifetime_users", all_users.size()}});
}

// Groups pointers into `reviews` by email. The pointers stay valid only while that vector lives,
// and each list keeps the newest-first order.
std::map<std::string, std::vector<const Review*>> by_user(const std::vector<Review>& reviews) {
  std::map<std::string, std::vector<const Review*>> users;
  for (const auto& r : reviews) users[r.email].push_back(&r);
  return users;
}

Response quorix_users(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  int64_t week = now_ms() - 7 * kDayMs;
  nlohmann::json items = nlohmann::json::array();
  // Items come out in email order from the map. name and last_used are taken from the newest
  // review, and each passed bool adds as 0 or 1.
  for (const auto& [email, list] : by_user(reviews)) {
    int64_t passed = 0, in_week = 0;
    for (auto* r : list) {
      passed += r->passed;
      in_week += r->when >= week;
    }
    std::string top = top_change_type(list);
    items.push_back(
        {{"email", email},
         {"name", list.front()->name},
         {"reviews", list.size()},
         {"reviews_week", in_week},
         {"avg_iterations", average_iterations(list)},
         {"critic_pass_pct", pct(passed, static_cast<int64_t>(list.size()))},
         {"top_change_type", top.empty() ? nlohmann::json(nullptr) : nlohmann::json(top)},
         {"last_used", list.front()->created_at}});
  }
  return Response::ok({{"items", items}});
}

Response quorix_adoption(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  // Weeks start on Monday (IST); 1970-01-01 was a Thursday.
  std::map<int64_t, std::pair<std::set<std::string>, int64_t>> weeks;
  for (const auto& r : reviews) {
    int64_t day = utc_day(r.when + kIstOffsetMs);
    // (day + 3) % 7 counts the days since Monday, given that day 0 is a Thursday. Day 0 gives 3,
    // so its Monday is day -3; day 4 gives 0, so it is already a Monday.
    int64_t monday = day - ((day + 3) % 7);
    weeks[monday].first.insert(r.email);
    weeks[monday].second++;
  }
  nlohmann::json items = nlohmann::json::array();
  // Map keys are day numbers, so weeks come out oldest first, and a week with no reviews does not
  // appear.
  for (const auto& [monday, data] : weeks) {
    // The week is the instant its Monday begins in IST, written in UTC like every other time.
    items.push_back({{"week", iso_utc_ms(monday * kDayMs - kIstOffsetMs)},
                     {"distinct_users", data.first.size()},
                     {"reviews", data.second}});
  }
  return Response::ok({{"items", items}});
}

Response quorix_change_types(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  std::map<std::string, int64_t> counts;
  // Reviews without a change type count under "unknown".
  for (const auto& r : reviews) counts[r.change_type.empty() ? "unknown" : r.change_type]++;
  // The stable sort orders by count descending and keeps the map's alphabetical order among equal
  // counts.
  std::vector<std::pair<std::string, int64_t>> sorted(counts.begin(), counts.end());
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto& a, auto& b) { return a.second > b.second; });
  nlohmann::json items = nlohmann::json::array();
  for (const auto& [type, n] : sorted) items.push_back({{"change_type", type}, {"count", n}});
  return Response::ok({{"items", items}});
}

Response quorix_heatmap(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  static const char* kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  // Seven rows from Monday to Sunday by 24 IST hours; max_count is the largest single cell.
  std::vector<std::vector<int64_t>> grid(7, std::vector<int64_t>(24, 0));
  int64_t max = 0;
  for (const auto& r : reviews) {
    int64_t local = r.when + kIstOffsetMs;
    int64_t day = utc_day(local);
    // Uses the same Thursday-based shift as the adoption weeks: day 0 gives 3, which is "Thu" in
    // kDays.
    int weekday = static_cast<int>((day + 3) % 7);  // 0 = Monday
    // Milliseconds since IST midnight divided by one hour give 0–23.
    int hour = static_cast<int>((local - day * kDayMs) / 3'600'000);
    max = std::max(max, ++grid[weekday][hour]);
  }
  nlohmann::json hours = nlohmann::json::array();
  for (int h = 0; h < 24; ++h) hours.push_back(h);
  return Response::ok({{"max_count", max},
                       {"hours", hours},
                       {"days", std::vector<std::string>(std::begin(kDays), std::end(kDays))},
                       {"grid", grid}});
}

Response quorix_critic_failures(Request& request, AppContext& ctx) {
  int64_t days = 30, limit = 20;
  // Each pair holds a parameter name and a pointer to its variable, so a valid value overwrites
  // the default of 30 days or 20 reasons.
  for (auto [key, target] : {std::pair{"days", &days}, std::pair{"limit", &limit}}) {
    if (auto it = request.query.find(key); it != request.query.end()) {
      auto v = parse_int(it->second);
      if (!v || *v < 1 || *v > 1000)
        return Response::error(422,
                               std::string("query parameter '") + key + "' must be from 1 to 1000");
      *target = *v;
    }
  }
  LOAD_REVIEWS(ctx);
  // Only reviews created within `days` × 24 h of now count. reviews_failed counts reviews, while
  // the reason counts count issues.
  int64_t since = now_ms() - days * kDayMs, in_window = 0, failed = 0;
  struct Reason {
    int64_t count = 0, count_failed = 0;
    std::string sample;
  };
  std::map<std::string, Reason> reasons;
  for (const auto& r : reviews) {
    if (r.when < since) continue;
    ++in_window;
    if (!r.passed) ++failed;
    for (const auto& issue : parse_stored(r.row["critic_issues"], nlohmann::json::array())) {
      // Issues that are not strings are grouped by their JSON text.
      std::string text = issue.is_string() ? issue.get<std::string>() : issue.dump();
      // Issues are grouped by their text up to the first colon ("Missing laterality: ...").
      std::string key = text.substr(0, text.find(':'));
      // Text without a colon becomes its own key whole, because find gives npos and substr then
      // keeps everything.
      Reason& reason = reasons[key];
      reason.count++;
      if (!r.passed) reason.count_failed++;
      // The sample is the first text seen for a key, which comes from the newest review given the
      // load order.
      if (reason.sample.empty()) reason.sample = text;
    }
  }
  std::vector<std::pair<std::string, Reason>> sorted(reasons.begin(), reasons.end());
  // Sorted by issue count with ties kept in alphabetical order; the output stops at `limit`
  // reasons.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto& a, auto& b) { return a.second.count > b.second.count; });
  nlohmann::json top = nlohmann::json::array();
  for (const auto& [name, reason] : sorted) {
    if (static_cast<int64_t>(top.size()) >= limit) break;
    top.push_back({{"reason", name},
                   {"count", reason.count},
                   {"count_failed", reason.count_failed},
                   {"sample", reason.sample}});
  }
  return Response::ok({{"window_days", days},
                       {"reviews_failed", failed},
                       {"reviews_in_window", in_window},
                       {"top_reasons", top}});
}

Response quorix_user(Request& request, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  // The email is the text captured by {word} in the route.
  const std::string& email = request.words[0];
  std::vector<const Review*> list;
  for (const auto& r : reviews)
    if (r.email == email) list.push_back(&r);
  if (list.empty()) return Response::error(404, "No QC reviews for " + email);
  int64_t passed = 0, week = 0, since = now_ms() - 7 * kDayMs;
  nlohmann::json items = nlohmann::json::array();
  for (auto* r : list) {
    passed += r->passed;
    week += r->when >= since;
    // source_chars and edit_chars are std::string sizes, so they count the bytes of the stored
    // text.
    items.push_back(
        {{"id", r->id},
         {"created_at", r->created_at},
         {"change_type", r->row["change_type"]},
         {"execution_path", r->row["execution_path"]},
         {"iterations", r->iterations},
         {"rejected_sections", parse_stored(r->row["rejected_sections"], nlohmann::json::array())},
         {"critic_passed", r->passed},
         {"escalated_to_full", r->escalated},
         {"patient_id", nullptr},
         {"ch_report_id", nullptr},
         {"bridge_tier", nullptr},
         {"source_chars", r->row["original_source_report"].get<std::string>().size()},
         {"edit_chars", r->row["edited_report"].get<std::string>().size()}});
  }
  std::string top = top_change_type(list);
  // active_since comes from the oldest review and last_used from the newest, following the
  // newest-first order.
  return Response::ok(
      {{"name", list.front()->name},
       {"email", email},
       {"active_since", list.back()->created_at},
       {"last_used", list.front()->created_at},
       {"facilitator_id", nullptr},
       {"summary",
        {{"total_reviews", list.size()},
         {"reviews_week", week},
         {"critic_pass_pct", pct(passed, static_cast<int64_t>(list.size()))},
         {"avg_iterations", average_iterations(list)},
         {"top_change_type", top.empty() ? nlohmann::json(nullptr) : nlohmann::json(top)}}},
       {"reviews", items}});
}

Response review_detail(Request& request, AppContext& ctx) {
  Db& db = ctx.db();
  // one() gives a null JSON value when no row matches, which becomes the 404 below.
  auto row = db.one(
      "SELECT q.*, u.email AS email FROM qc_reviews q JOIN users u ON u.firebase_uid = q.user_id "
      "WHERE q.id = ?",
      {request.words[0]});
  if (!row) return error_response(row.error());
  if (row->is_null()) return Response::error(404, "Review " + request.words[0] + " not found");
  auto& r = *row;
  auto audit = db.query(
      "SELECT action, created_at, payload FROM qc_audit_events WHERE review_id = ? ORDER BY id",
      {request.words[0]});
  if (!audit) return error_response(audit.error());
  // Audit payloads are parsed back from text in id order, with an empty object for null or
  // unreadable text.
  for (auto& a : *audit) a["payload"] = parse_stored(a["payload"], nlohmann::json::object());
  return Response::ok(
      {{"id", r["id"]},
       {"qc_user_email", r["email"]},
       {"created_at", r["created_at"]},
       {"change_type", r["change_type"]},
       {"execution_path", r["execution_path"]},
       {"critic_passed", flag(r["critic_passed"])},
       {"escalated_to_full", flag(r["escalated_to_full"])},
       {"patient_info", parse_stored(r["patient_info"], nlohmann::json::object())},
       {"bridge", nullptr},
       {"diagnosis_tags", parse_stored(r["diagnosis_tags"])},
       {"edit_dictation", r["edit_dictation"]},
       {"critic_issues", parse_stored(r["critic_issues"], nlohmann::json::array())},
       {"edited_report", r["edited_report"]},
       {"original_source_report", r["original_source_report"]},
       {"edited_sections", parse_stored(r["edited_sections"], nlohmann::json::array())},
       {"rejected_sections", parse_stored(r["rejected_sections"], nlohmann::json::array())},
       {"iterations", parse_stored(r["iterations"], nlohmann::json::array())},
       {"audit_events", *audit}});
}

Response review_comparison(Request& request, AppContext& ctx) {
  auto row = ctx.db().one("SELECT id FROM qc_reviews WHERE id = ?", {request.words[0]});
  if (!row) return error_response(row.error());
  if (row->is_null()) return Response::error(404, "Review " + request.words[0] + " not found");
  // A review that exists is still a 404, with a different message from a missing one, because
  // there is no comparison data here.
  return Response::error(
      404, "Review " + request.words[0] +
               " is not bridged to a submitted report, so there is nothing to compare");
}

Response fidelity(Request&, AppContext&) {
  // A fixed empty result: nothing is compared.
  return Response::ok({{"n_compared", 0},
                       {"team",
                        {{"avg_similarity_pct", nullptr},
                         {"pct_submitted_asis", nullptr},
                         {"verdict_breakdown", nlohmann::json::object()},
                         {"by_section", nlohmann::json::object()}}},
                       {"per_user", nlohmann::json::array()}});
}

Response impact_team(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  // No review is bridged to the platform here, so every review counts as unmatched.
  return Response::ok({{"minutes_saved_per_report", nullptr},
                       {"baseline_median_minutes", nullptr},
                       {"quorix_assisted_median_minutes", nullptr},
                       {"matched_count", 0},
                       {"tier1_count", 0},
                       {"tier2_count", 0},
                       {"unmatched_count", reviews.size()},
                       {"matches_this_month", 0},
                       {"estimated_hours_saved_this_month", nullptr},
                       {"total_quorix_reviews", reviews.size()}});
}

Response impact_per_user(Request&, AppContext& ctx) {
  LOAD_REVIEWS(ctx);
  nlohmann::json items = nlohmann::json::array();
  // Per-user rows carry only the review count, the pass rate and the newest use; bridge counts are
  // 0 and timing figures are null.
  for (const auto& [email, list] : by_user(reviews)) {
    int64_t passed = 0;
    for (auto* r : list) passed += r->passed;
    items.push_back({{"name", list.front()->name},
                     {"email", email},
                     {"quorix_reviews", list.size()},
                     {"bridged_count", 0},
                     {"tier1_count", 0},
                     {"tier2_count", 0},
                     {"baseline_median_min", nullptr},
                     {"after_median_min", nullptr},
                     {"delta_min", nullptr},
                     {"critic_pass_pct", pct(passed, static_cast<int64_t>(list.size()))},
                     {"last_used_quorix", list.front()->created_at}});
  }
  return Response::ok({{"items", items}});
}

Response impact_trend(Request& request, AppContext& ctx) {
  if (auto it = request.query.find("weeks_back"); it != request.query.end()) {
    auto v = parse_int(it->second);
    // weeks_back is only checked against 1–104; the series stays empty either way.
    if (!v || *v < 1 || *v > 104)
      return Response::error(422, "query parameter 'weeks_back' must be from 1 to 104");
  }
  LOAD_REVIEWS(ctx);
  nlohmann::json first = nullptr;
  // The loop keeps overwriting, so with newest-first order `first` ends as the oldest review for
  // that email. An email with no reviews leaves it null, which is not an error here.
  for (const auto& r : reviews)
    if (r.email == request.words[0]) first = r.created_at;  // oldest last
  // Minutes per report come from the platform's turnaround times, which are not available here.
  return Response::ok({{"email", request.words[0]},
                       {"first_quorix_use", first},
                       {"series", nlohmann::json::array()}});
}

}  // namespace

void add_insight_routes(Router& router) {
  // Each route is registered with kAdmin, and the {word} segment is what the handlers read as
  // request.words[0].
  const std::string base = "/api/v5/insights";
  router.add("GET", base + "/clickhouse/kpis", platform_kpis, kAdmin);
  router.add("GET", base + "/clickhouse/leaderboard", platform_list, kAdmin);
  router.add("GET", base + "/clickhouse/hourly", platform_list, kAdmin);
  router.add("GET", base + "/quorix/kpis", quorix_kpis, kAdmin);
  router.add("GET", base + "/quorix/users", quorix_users, kAdmin);
  router.add("GET", base + "/quorix/adoption", quorix_adoption, kAdmin);
  router.add("GET", base + "/quorix/change-types", quorix_change_types, kAdmin);
  router.add("GET", base + "/quorix/heatmap", quorix_heatmap, kAdmin);
  router.add("GET", base + "/quorix/critic-failures", quorix_critic_failures, kAdmin);
  router.add("GET", base + "/quorix/user/{word}", quorix_user, kAdmin);
  router.add("GET", base + "/review/{word}", review_detail, kAdmin);
  router.add("GET", base + "/review/{word}/comparison", review_comparison, kAdmin);
  router.add("GET", base + "/fidelity", fidelity, kAdmin);
  router.add("GET", base + "/impact/team", impact_team, kAdmin);
  router.add("GET", base + "/impact/per-user", impact_per_user, kAdmin);
  router.add("GET", base + "/impact/trend/{word}", impact_trend, kAdmin);
}

}  // namespace qf
