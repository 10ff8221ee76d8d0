// The program as a user has it with the floating panel open: starts the application, asks for the
// panel from the main page through the real bridge (as the page's own button does), waits for the
// panel's page, then runs until it is stopped. The start-up probe measures its process tree.
// With --without-panel it runs the same program without opening the panel, so that the two differ
// only by the panel.
#include <cstdio>
#include <cstring>

#include "support/app_harness.h"

using namespace std::chrono_literals;
using qf::Json;
using qf::testing::AppHarness;

int main(int argc, char** argv) {
  qf::testing::init_gtk_or_exit(&argc, &argv);
  AppHarness harness;
  harness.app().start();
  if (!harness.wait_for_page("main", 30s)) {
    std::fprintf(stderr, "with-panel: the main page did not load\n");
    return 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "--without-panel") == 0) return harness.app().run();
  auto opened = harness.call("main", "open_floater_window", {{"expand", true}}, 30s);
  if (!opened.ok || !harness.wait_for_page("floater", 30s)) {
    std::fprintf(stderr, "with-panel: the panel did not open: %s\n", opened.error.c_str());
    return 1;
  }
  return harness.app().run();
}
