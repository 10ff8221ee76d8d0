// End to end: a loopback server writes events, the real shell streams them with
// stream_sse_request, and the real page notes when each arrives. Prints the delay from the
// server's write to the page's receipt (p50/p99/max) and the events per second reached, first
// with the server writing as fast as it can, then at 1,000 events per second.
#include <algorithm>
#include <cstdio>

#include "support/app_harness.h"
#include "support/sse_test_server.h"

using namespace std::chrono_literals;
using qf::Json;
using qf::testing::AppHarness;
using qf::testing::ReceivedRequest;
using qf::testing::Script;
using qf::testing::ScriptStep;
using qf::testing::SseTestServer;

namespace {

// Milliseconds since the epoch as a double, keeping the fraction. The server stamps each event
// with it and the page stamps receipt with Date.now(), so a delay is a plain subtraction with no
// offset to estimate.
double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Both clocks are the system's wall clock in milliseconds (the page's Date.now() has 1 ms steps).
constexpr char RECORD[] =
    "if (!window.__e2e) {"
    "  const deliver = window.__qfBridge.deliver;"
    "  window.__qfBridge.deliver = (m) => {"
    "    if (m.kind === 'channel' && m.page === 'e2e')"
    "      window.__e2e.got.push([m.payload.i, m.payload.t, Date.now()]);"
    "    deliver(m);"
    "  };"
    "}"
    "window.__e2e = { got: [], result: null };"
    "return true;";

// Waits on the main loop as the application does (blocking), not by polling.
void run_until(const std::function<bool()>& done) {
  // This timer does nothing, but it fires every 20 ms, so the blocking iteration below returns at
  // least that often and `done` is re-read even when the condition changes without waking the main
  // loop.
  guint wake = g_timeout_add(
      20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done()) g_main_context_iteration(nullptr, TRUE);
  // Removed so the timer does not keep waking later loops after this wait.
  g_source_remove(wake);
}

// Streams `count` events through the real shell. A per_second of 0 means no pacing. Returns true
// only when every event reached the page in order.
bool phase(AppHarness& harness, const char* name, int count, double per_second) {
  SseTestServer server([&](const ReceivedRequest&) {
    Script script;
    // Shared by all steps and set by the first one, so pacing is counted from the first write and
    // not from when the script was built.
    auto start = std::make_shared<std::chrono::steady_clock::time_point>();
    for (int i = 0; i < count; ++i) {
      script.steps.push_back(ScriptStep(
          [i, per_second, start]() {
            if (i == 0) *start = std::chrono::steady_clock::now();
            if (per_second > 0) {
              // The target is i × 1e6 / per_second microseconds after the start. For example, at
              // 1,000 events/s, event 250 is written no earlier than 250,000 µs (250 ms) after
              // event 0.
              std::this_thread::sleep_until(
                  *start + std::chrono::microseconds(static_cast<long>(i * 1e6 / per_second)));
            }
            char line[96];
            std::snprintf(line, sizeof line, "data: {\"event\":\"token\",\"i\":%d,\"t\":%.3f}\n\n",
                          i, now_ms());
            return std::string(line);
          },
          0ms));
    }
    return script;
  });
  // RECORD clears `got` and `result` on every phase, but wraps the bridge only once, so a second
  // phase does not record each event twice.
  if (harness.eval("main", RECORD).value_or(nullptr) != Json(true)) return false;
  // onEvent names channel 1 of page "e2e", which is exactly what RECORD filters on.
  Json message = {{"cmd", "stream_sse_request"},
                  {"args",
                   {{"url", server.url("/stream")},
                    {"body", "{}"},
                    {"authToken", nullptr},
                    {"onEvent", {{"__channel", 1}, {"page", "e2e"}}}}}};
  (void)harness.eval("main", "window.webkit.messageHandlers.qf.postMessage(" +
                                 Json(message.dump()).dump() +
                                 ").then((r) => { window.__e2e.result = r; }); return true;");
  // Waits until the server has served its one request. The page may still be receiving the last
  // events, so the call's promise result is polled next.
  run_until([&] { return server.finished() == 1; });
  if (!qf::testing::pump_until(
          [&] {
            auto r = harness.eval("main", "return window.__e2e.result !== null;");
            return r && r.value() == Json(true);
          },
          60s)) {
    std::printf("%s: the call did not finish\n", name);
    return false;
  }
  // A longer timeout, since the list can hold 10,000 entries.
  Json got = harness.eval("main", "return window.__e2e.got;", 60s).value_or(Json::array());
  std::vector<double> delays;
  // A short list also makes the phase fail, not only a misplaced index.
  bool in_order = got.size() == static_cast<std::size_t>(count);
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (got[k][0].get<int>() != static_cast<int>(k)) in_order = false;
    delays.push_back(got[k][2].get<double>() - got[k][1].get<double>());
  }
  if (delays.empty()) return false;
  // Measured from the first server write to the last page receipt. For example, 10,000 events over
  // 10,200 ms gives about 980 events/s.
  double span_ms = got.back()[2].get<double>() - got.front()[1].get<double>();
  std::vector<double> sorted = delays;
  std::sort(sorted.begin(), sorted.end());
  auto pct = [&](double p) {
    // Picks index floor(p × n), capped at n − 1. With n = 10,000, p99 is sorted[9900].
    return sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
  };
  std::printf("%s: %zu/%d events, %s, %.0f events/s, delay p50 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              name, got.size(), count, in_order ? "in order" : "NOT IN ORDER",
              got.size() * 1000.0 / span_ms, pct(0.50), pct(0.99), sorted.back());
  // The 16 ms goal is judged only in the paced phase.
  if (per_second > 0) {
    std::printf("%s: p99 / 16 ms goal = %.2f (%s)\n", name, pct(0.99) / 16.0,
                pct(0.99) <= 16.0 ? "goal met" : "goal NOT met");
  }
  // Only order decides the result; a missed goal does not fail the phase.
  return in_order;
}

}  // namespace

int main(int argc, char** argv) {
  qf::testing::init_gtk_or_exit(&argc, &argv);
  AppHarness harness;
  harness.app().start();
  if (!harness.wait_for_page("main")) {
    std::puts("the main page did not load");
    return 1;
  }
  bool ok = phase(harness, "as fast as possible", 10000, 0);
  // phase is evaluated before `&& ok`, so the paced phase runs even when the first phase failed.
  ok = phase(harness, "1,000 events/s", 10000, 1000) && ok;
  return ok ? 0 : 1;
}
