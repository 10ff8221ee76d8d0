// Runs the real application in the test process: GTK and WebKit under the current X display, the
// embedded UI, the real command bridge. Tests drive the GLib main loop through this harness.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "app/config.h"
#include "assets/asset_table.h"
#include "platform/gtk/gtk_app.h"

namespace qf::testing {

using namespace std::chrono_literals;

// Initialises GTK on the X11 backend; call from main() before RUN_ALL_TESTS. Without a display the
// tests cannot run, and that is a failure, not a skip.
inline void init_gtk_or_exit(int* argc, char*** argv) {
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(argc, argv)) {
    std::fprintf(stderr, "functional tests need an X display (DISPLAY=%s)\n",
                 std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
    std::exit(1);
  }
}

// Runs the main loop until `done` holds or `timeout` passes; returns whether it held.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
  }
  return true;
}

// Runs the main loop for `duration`, handling whatever arrives.
inline void pump_for(std::chrono::milliseconds duration) {
  pump_until([] { return false; }, duration);
}

// Redirects a file descriptor (1 = standard output) into a temporary file for its lifetime.
class CapturedFd {
 public:
  explicit CapturedFd(int fd) : fd_(fd) {
    char path[] = "/tmp/qf-capture-XXXXXX";
    int file = mkstemp(path);
    path_ = path;
    std::fflush(nullptr);
    std::cout.flush();
    saved_ = dup(fd_);
    dup2(file, fd_);
    close(file);
  }
  ~CapturedFd() {
    restore();
    unlink(path_.c_str());
  }
  // Everything written so far.
  std::string text() {
    std::fflush(nullptr);
    std::cout.flush();
    std::ifstream in(path_);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
  }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(nullptr);
    std::cout.flush();
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
  }

 private:
  int fd_;
  int saved_ = -1;
  std::string path_;
};

// The result of a command called from a page: the value or the error text.
struct PageCall {
  bool ok = false;
  Json value;
  std::string error;
};

class AppHarness {
 public:
  explicit AppHarness(LaunchOptions options = {}) {
    auto config = build_shell_config(compiled_backend_host());
    if (!config) throw std::runtime_error(config.error().message);
    app_ = std::make_unique<GtkApp>(std::move(config.value()), embedded_assets(), std::cout, err_,
                                    options);
  }

  GtkApp& app() { return *app_; }
  GtkShell& shell() { return app_->shell(); }
  ShellServices& services() { return app_->services(); }
  // What the application wrote to its diagnostics stream.
  std::string err() const { return err_.str(); }

  // Creates the configured windows, runs the start-up hook and waits for the main page.
  void start() {
    app_->start();
    ASSERT_TRUE(wait_for_page("main")) << "the main page did not load";
  }

  // Waits until the page in `label` has loaded and its bridge is installed.
  bool wait_for_page(const std::string& label, std::chrono::milliseconds timeout = 20s) {
    return pump_until(
        [&] {
          auto ready = eval(label,
                            "return document.readyState === 'complete' && "
                            "typeof window.__qfBridge === 'object';",
                            5s);
          return ready && ready.value() == Json(true);
        },
        timeout);
  }

  // Runs `body` as an async function in the page of `label` and returns its JSON result (a
  // promise is awaited). A thrown exception comes back as an error.
  Result<Json> eval(const std::string& label, const std::string& body,
                    std::chrono::milliseconds timeout = 10s) {
    GtkWebWindow* window = shell().web_window(label);
    if (!window) return Error{"no window `" + label + "`"};
    struct Pending {
      bool done = false;
      std::optional<Result<Json>> result;
    };
    auto pending = std::make_shared<Pending>();
    auto* holder = new std::shared_ptr<Pending>(pending);
    std::string wrapped = "return (async () => { " + body + " })();";
    webkit_web_view_call_async_javascript_function(
        window->web_view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* res, gpointer data) {
          std::unique_ptr<std::shared_ptr<Pending>> owner(
              static_cast<std::shared_ptr<Pending>*>(data));
          auto& p = **owner;
          g_autoptr(GError) error = nullptr;
          g_autoptr(JSCValue) value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), res, &error);
          p.done = true;
          if (!value) {
            p.result = Result<Json>(Error{error ? error->message : "unknown script error"});
            return;
          }
          if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) {
            p.result = Result<Json>(Json(nullptr));
            return;
          }
          g_autofree char* json = jsc_value_to_json(value, 0);
          p.result = Result<Json>(json ? Json::parse(json, nullptr, false) : Json(nullptr));
        },
        holder);
    if (!pump_until([&] { return pending->done; }, timeout)) {
      return Error{"script timed out"};
    }
    return std::move(*pending->result);
  }

  // Calls a shell command from the page of `label` through the page's real message handler.
  PageCall call(const std::string& label, const std::string& command, const Json& args,
                std::chrono::milliseconds timeout = 10s) {
    Json message = {{"cmd", command}, {"args", args}};
    auto raw = eval(label,
                    "return await window.webkit.messageHandlers.qf.postMessage(" +
                        Json(message.dump()).dump() + ");",
                    timeout);
    PageCall call;
    if (!raw) {
      call.error = "script failed: " + raw.error().message;
      return call;
    }
    if (!raw.value().is_string()) {
      call.error = "unexpected answer: " + raw.value().dump();
      return call;
    }
    Json answer = Json::parse(raw.value().get<std::string>());
    if (answer.contains("error")) {
      call.error = answer["error"].get<std::string>();
    } else {
      call.ok = true;
      call.value = answer["ok"];
    }
    return call;
  }

  // Starts recording every event the page of `label` receives from the shell.
  bool record_events(const std::string& label) {
    auto installed = eval(label,
                          "if (!window.__qfRecorded) {"
                          "  window.__qfRecorded = [];"
                          "  const deliver = window.__qfBridge.deliver;"
                          "  window.__qfBridge.deliver = (m) => {"
                          "    if (m.kind === 'event') window.__qfRecorded.push(m);"
                          "    deliver(m);"
                          "  };"
                          "}"
                          "return true;");
    return installed && installed.value() == Json(true);
  }

  // The events the page of `label` has received since record_events, as {kind, event, payload}.
  Json recorded_events(const std::string& label) {
    auto events = eval(label, "return window.__qfRecorded || [];");
    return events ? events.value() : Json::array();
  }

  // Waits until the page of `label` has received `count` events named `event`.
  bool wait_for_events(const std::string& label, const std::string& event, std::size_t count,
                       std::chrono::milliseconds timeout = 10s) {
    return pump_until([&] { return count_events(label, event) >= count; }, timeout);
  }

  std::size_t count_events(const std::string& label, const std::string& event) {
    std::size_t n = 0;
    for (const auto& e : recorded_events(label)) {
      if (e.value("event", "") == event) ++n;
    }
    return n;
  }

 private:
  std::ostringstream err_;
  std::unique_ptr<GtkApp> app_;
};

}  // namespace qf::testing

// The main() of a functional test executable: GTK first, then the tests. Listing the tests (as
// the build does to discover them) needs no display.
#define QF_FUNCTIONAL_TEST_MAIN()                                                 \
  int main(int argc, char** argv) {                                               \
    ::testing::InitGoogleTest(&argc, argv);                                       \
    if (!GTEST_FLAG_GET(list_tests)) qf::testing::init_gtk_or_exit(&argc, &argv); \
    return RUN_ALL_TESTS();                                                       \
  }
