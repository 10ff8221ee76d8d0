#include <iostream>
#include <string>
#include <vector>

#include "app/launch_options.h"
#include "platform/gtk/gtk_app.h"

int main(int argc, char** argv) {
  // --help, --version and a mistyped switch are answered before GTK starts, so they work
  // without a display.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (auto status = qf::answer_command_line(args, std::cout, std::cerr)) return *status;
  return qf::run(argc, argv);
}
