// Starts a program, measures the time until the page shows on screen (the first frame that
// contains the page's marker colour), then the proportional memory (PSS) of the program's whole
// process tree with the page loaded. Prints "<milliseconds> <pss_kib>".
//
//   startup-probe <rrggbb marker colour> <settle ms> <program> [args...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whether any pixel of the root window has the marker colour. Rows are sampled every 2 pixels,
// which still hits every glyph or icon of a few pixels.
bool marker_visible(Display* display, unsigned long marker) {
  Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  XImage* image = XGetImage(display, root, 0, 0, attributes.width, attributes.height, AllPlanes,
                            ZPixmap);
  if (!image) return false;
  bool found = false;
  for (int y = 0; y < image->height && !found; y += 2) {
    for (int x = 0; x < image->width; ++x) {
      if ((XGetPixel(image, x, y) & 0xffffff) == marker) {
        found = true;
        break;
      }
    }
  }
  XDestroyImage(image);
  return found;
}

std::set<pid_t> process_tree(pid_t root) {
  std::set<pid_t> tree = {root};
  bool grew = true;
  while (grew) {
    grew = false;
    DIR* proc = opendir("/proc");
    while (dirent* entry = readdir(proc)) {
      pid_t pid = std::atoi(entry->d_name);
      if (pid <= 0 || tree.count(pid)) continue;
      std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
      std::string line;
      std::getline(stat, line);
      auto close_paren = line.rfind(')');
      if (close_paren == std::string::npos) continue;
      std::istringstream rest(line.substr(close_paren + 2));
      char state;
      pid_t parent;
      rest >> state >> parent;
      if (tree.count(parent)) {
        tree.insert(pid);
        grew = true;
      }
    }
    closedir(proc);
  }
  return tree;
}

long pss_kib(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long value;
  std::string unit;
  while (rollup >> key) {
    if (key == "Pss:") {
      rollup >> value >> unit;
      return value;
    }
    rollup.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: startup-probe <rrggbb> <settle-ms> <program> [args...]\n");
    return 2;
  }
  unsigned long marker = std::strtoul(argv[1], nullptr, 16);
  int settle_ms = std::atoi(argv[2]);
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "startup-probe: no X display\n");
    return 1;
  }
  if (marker_visible(display, marker)) {
    std::fprintf(stderr, "startup-probe: the marker colour is already on screen\n");
    return 1;
  }

  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  double shown_ms = -1;
  while (Clock::now() - start < std::chrono::seconds(30)) {
    if (marker_visible(display, marker)) {
      shown_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    int status;
    if (waitpid(child, &status, WNOHANG) == child) break;
  }
  long pss = 0;
  if (shown_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    for (pid_t pid : process_tree(child)) pss += pss_kib(pid);
  }
  // The whole group goes: the program and the helper processes it started.
  kill(-child, SIGTERM);
  int status;
  waitpid(child, &status, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(-child, SIGKILL);
  XCloseDisplay(display);
  if (shown_ms < 0) {
    std::fprintf(stderr, "startup-probe: the page never showed\n");
    return 1;
  }
  std::printf("%.1f %ld\n", shown_ms, pss);
  return 0;
}
