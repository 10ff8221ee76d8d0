// The program itself, started as its own process under the X server: how it ends when its main
// window goes, whether closed through the window manager, destroyed by another client or taken with
// the program's whole X connection (`xkill`).
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/app_harness.h"
#include "support/x11_checks.h"

namespace qf {
namespace {

using testing::run_tool;
using namespace std::chrono_literals;

// Output of a shell command, or nothing when it failed.
std::string output_of(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    if (pclose(pipe) != 0) text.clear();
  }
  return text;
}

// Polls `done` every 50 ms until it holds or `timeout` passes; this process runs no main loop
// of its own here, the program under test is another process.
template <typename Done>
bool poll_until(Done done, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

// Whether process `id` has ended (gone, or a zombie waiting for its parent).
bool ended(pid_t id) {
  std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  auto state = text.rfind(')');
  return text.empty() || (state != std::string::npos && text.substr(state + 2, 1) == "Z");
}

// The program running in a process of its own, with its browser data in a fresh directory and
// its standard error in a file.
class Program {
 public:
  // On `display` ("" for the one this test runs on).
  explicit Program(std::string display = "") : display_(std::move(display)) {
    char data[] = "/tmp/qf-process-data-XXXXXX";
    data_dir_ = mkdtemp(data) ? data : "";
    char err[] = "/tmp/qf-process-err-XXXXXX";
    int fd = mkstemp(err);
    err_path_ = err;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fd, STDERR_FILENO);
      setenv("QF_DATA_DIR", data_dir_.c_str(), 1);
      if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
      execl(QF_EXECUTABLE, QF_EXECUTABLE, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fd);
  }
  ~Program() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    unlink(err_path_.c_str());
    if (!data_dir_.empty()) run_tool("rm -rf '" + data_dir_ + "'");
  }

  bool started() const { return pid_ > 0; }

  // The X window of its main window, once it is on the screen ("" until then).
  std::string main_window() const {
    std::string on = display_.empty() ? "" : "DISPLAY=" + display_ + " ";
    std::string ids = output_of(on + "xdotool search --onlyvisible --pid " + std::to_string(pid_) +
                                " --name '^Quorix Flow$' 2>/dev/null");
    return ids.substr(0, ids.find('\n'));
  }

  // Waits up to `timeout` for the process to end; its wait status, if it did.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout) {
    poll_until(
        [&] {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
          return status_.has_value();
        },
        timeout);
    return status_;
  }

  // The processes it started (the web engine's helpers), by process id.
  std::vector<pid_t> children() const {
    std::vector<pid_t> ids;
    std::istringstream lines(output_of("pgrep -P " + std::to_string(pid_)));
    for (long id; lines >> id;) ids.push_back(static_cast<pid_t>(id));
    return ids;
  }

  std::string err() const {
    std::ifstream in(err_path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string display_;
  pid_t pid_ = -1;
  std::optional<int> status_;
  std::string data_dir_;
  std::string err_path_;
};

struct EndCase {
  const char* name;
  // Ends the main window given its X window id.
  const char* command;
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgramEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEndTest, LosingTheMainWindowEndsTheProgramWithStatusZero) {
  Program program;
  ASSERT_TRUE(program.started());
  std::string id;
  ASSERT_TRUE(poll_until([&] { return !(id = program.main_window()).empty(); }, 30s))
      << "the main window never appeared; standard error:\n"
      << program.err();
  // The web engine's helpers are running by the time the main window is on the screen.
  std::vector<pid_t> helpers;
  ASSERT_TRUE(poll_until([&] { return !(helpers = program.children()).empty(); }, 30s));

  ASSERT_TRUE(run_tool(std::string(GetParam().command) + " " + id));
  auto status = program.wait_for_exit(15s);
  ASSERT_TRUE(status.has_value()) << "the program went on without its main window";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                  << program.err();
  EXPECT_EQ(WEXITSTATUS(*status), 0) << program.err();
  // GLib writes its criticals and warnings as "<domain>-CRITICAL **" and "<domain>-WARNING **".
  EXPECT_EQ(program.err().find("-CRITICAL **"), std::string::npos) << program.err();
  EXPECT_EQ(program.err().find("-WARNING **"), std::string::npos) << program.err();
  for (pid_t helper : helpers) {
    EXPECT_TRUE(poll_until([&] { return ended(helper); }, 15s))
        << "helper process " << helper << " outlived the program";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ProgramEndTest,
    ::testing::Values(EndCase{"ClosedThroughTheWindowManager", "wmctrl -i -c"},
                      EndCase{"DestroyedByAnotherClient", "xdotool windowclose"},
                      EndCase{"ConnectionKilledByAnotherClient", "xkill -id"}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

// An X server of the test's own, so that it can be shut down under the program.
class PrivateServer {
 public:
  PrivateServer() {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(pipe_fds[0]);
      std::string fd = std::to_string(pipe_fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "1280x800x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(pipe_fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~PrivateServer() { stop(); }

  const std::string& display() const { return display_; }

  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The X server itself going away is not a user closing the program: that stays a failure.
TEST(ProgramEnd, LosingTheXServerEndsTheProgramWithAFailureStatus) {
  PrivateServer server;
  ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
  Program program(server.display());
  ASSERT_TRUE(program.started());
  ASSERT_TRUE(poll_until([&] { return !program.main_window().empty(); }, 30s))
      << "the main window never appeared; standard error:\n"
      << program.err();

  server.stop();
  auto status = program.wait_for_exit(15s);
  ASSERT_TRUE(status.has_value()) << "the program went on without its X server";
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status) << "\n"
                                  << program.err();
  EXPECT_NE(WEXITSTATUS(*status), 0) << program.err();
}

}  // namespace
}  // namespace qf

QF_FUNCTIONAL_TEST_MAIN()
