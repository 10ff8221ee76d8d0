// Hot-key latency: xdotool presses the push-to-talk hot key 100 times; for each press this
// program notes when the X server delivered the key (an XInput 2 raw key event on a connection of
// its own, read on a separate thread) and the page notes when "floater-mic-toggle" reached it.
// Prints p50/p95/p99 of that delay, next to a reference measured in the same run: an event the
// shell emits to the page directly, with no key involved.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>

#include "support/app_harness.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

using namespace std::chrono_literals;
using qf::Json;
using qf::testing::AppHarness;
using qf::testing::pump_until;

namespace {

constexpr int PRESSES = 100;

double now_ms() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr char RECORD[] =
    "window.__lat = { mic: [], ping: [] };"
    "const deliver = window.__qfBridge.deliver;"
    "window.__qfBridge.deliver = (m) => {"
    "  const t = performance.timeOrigin + performance.now();"
    "  if (m.kind === 'event' && m.event === 'floater-mic-toggle') window.__lat.mic.push(t);"
    "  if (m.kind === 'event' && m.event === 'bench-ping') window.__lat.ping.push([m.payload, t]);"
    "  deliver(m);"
    "};"
    "return true;";

// Notes the arrival time of every raw press of `keysym`, from the server's point of view.
class KeyWatcher {
 public:
  explicit KeyWatcher(KeySym keysym) : display_(XOpenDisplay(nullptr)) {
    int event, error;
    XQueryExtension(display_, "XInputExtension", &opcode_, &event, &error);
    int major = 2, minor = 2;
    XIQueryVersion(display_, &major, &minor);
    keycode_ = XKeysymToKeycode(display_, keysym);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~KeyWatcher() { thread_.detach(); }

  std::vector<double> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  void run() {
    for (;;) {
      XEvent event;
      XNextEvent(display_, &event);
      double t = now_ms();
      XGenericEventCookie* cookie = &event.xcookie;
      if (cookie->type != GenericEvent || cookie->extension != opcode_) continue;
      if (!XGetEventData(display_, cookie)) continue;
      auto* raw = static_cast<XIRawEvent*>(cookie->data);
      if (cookie->evtype == XI_RawKeyPress && raw->detail == keycode_) {
        std::lock_guard lock(mutex_);
        times_.push_back(t);
      }
      XFreeEventData(display_, cookie);
    }
  }

  Display* display_;
  int opcode_ = 0;
  int keycode_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<double> times_;
};

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  std::size_t index = static_cast<std::size_t>(p / 100.0 * (values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void print(const char* name, const std::vector<double>& delays) {
  std::printf("%-34s n=%3zu  p50 %6.2f ms  p95 %6.2f ms  p99 %6.2f ms  max %6.2f ms\n", name,
              delays.size(), percentile(delays, 50), percentile(delays, 95), percentile(delays, 99),
              *std::max_element(delays.begin(), delays.end()));
}

int bench() {
  AppHarness harness;
  harness.start();
  auto installed = harness.eval("main", RECORD);
  if (!installed || installed.value() != Json(true)) {
    std::fprintf(stderr, "could not install the recorder in the page\n");
    return 1;
  }
  auto count = [&](const char* list) {
    auto n = harness.eval("main", std::string("return window.__lat.") + list + ".length;");
    return n ? n.value().get<int>() : -1;
  };

  // The page's clock (performance.timeOrigin + now) and the system clock differ by a small
  // offset; the sample with the shortest round trip estimates it best.
  double offset = 0, best_round_trip = 1e9;
  for (int i = 0; i < 30; ++i) {
    double before = now_ms();
    auto page = harness.eval("main", "return performance.timeOrigin + performance.now();");
    double after = now_ms();
    if (page && after - before < best_round_trip) {
      best_round_trip = after - before;
      offset = page.value().get<double>() - (before + after) / 2;
    }
  }
  std::printf("page clock offset %.2f ms (round trip %.2f ms)\n", offset, best_round_trip);

  // Reference: the shell emits straight to the page.
  for (int i = 0; i < PRESSES; ++i) {
    (void)harness.services().events->emit_all("bench-ping", Json(now_ms()));
    if (!pump_until([&] { return count("ping") >= i + 1; }, 5s)) {
      std::fprintf(stderr, "reference event %d did not arrive\n", i);
      return 1;
    }
  }

  KeyWatcher watcher(XK_z);
  for (int i = 0; i < PRESSES; ++i) {
    // Each xdotool must have released the keys before the next one presses them again: a
    // press of a key that is still down is the same hold, not a new press.
    const char* argv[] = {"xdotool", "key", "shift+z", nullptr};
    GPid pid = 0;
    g_autoptr(GError) error = nullptr;
    if (!g_spawn_async(nullptr, const_cast<char**>(argv), nullptr,
                       static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD),
                       nullptr, nullptr, &pid, &error)) {
      std::fprintf(stderr, "xdotool: %s\n", error->message);
      return 1;
    }
    bool exited = false;
    g_child_watch_add(
        pid,
        [](GPid child, gint, gpointer done) {
          g_spawn_close_pid(child);
          *static_cast<bool*>(done) = true;
        },
        &exited);
    if (!pump_until([&] { return exited && count("mic") >= i + 1; }, 5s)) {
      std::fprintf(stderr, "press %d produced no floater-mic-toggle\n", i);
      return 1;
    }
  }

  auto pings = harness.eval("main", "return window.__lat.ping;").value();
  auto mics = harness.eval("main", "return window.__lat.mic;").value();
  std::vector<double> reference, hotkey;
  for (const auto& ping : pings)
    reference.push_back(ping[1].get<double>() - offset - ping[0].get<double>());
  std::vector<double> pressed = watcher.times();
  if (pressed.size() != mics.size()) {
    std::fprintf(stderr, "saw %zu key presses but %zu page events\n", pressed.size(), mics.size());
    return 1;
  }
  for (std::size_t i = 0; i < pressed.size(); ++i)
    hotkey.push_back(mics[i].get<double>() - offset - pressed[i]);

  print("reference (shell event -> page)", reference);
  print("hot key (X key press -> page)", hotkey);
  std::printf("ratio hot key / reference at p50: %.2f\n",
              percentile(hotkey, 50) / std::max(percentile(reference, 50), 0.001));
  std::printf("goal: p95 at most 50 ms -> %s\n", percentile(hotkey, 95) <= 50 ? "met" : "MISSED");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qf::testing::init_gtk_or_exit(&argc, &argv);
  return bench();
}
