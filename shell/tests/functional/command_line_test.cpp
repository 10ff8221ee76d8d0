// The program's informational switches, run as the real executable without any display: they
// must answer and exit before GTK looks for one.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qf {
namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the program with `args`, DISPLAY and WAYLAND_DISPLAY unset, and collects its exit status
// and both output streams.
ProgramRun run_program(const std::vector<std::string>& args) {
  char out_path[] = "/tmp/qf-cli-out-XXXXXX";
  char err_path[] = "/tmp/qf-cli-err-XXXXXX";
  int out_fd = mkstemp(out_path);
  int err_fd = mkstemp(err_path);
  ProgramRun run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv{const_cast<char*>(QF_EXECUTABLE)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(QF_EXECUTABLE, argv.data());
    _exit(127);
  }
  close(out_fd);
  close(err_fd);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  unlink(out_path);
  unlink(err_path);
  return run;
}

TEST(CommandLineTest, VersionPrintsTheProjectVersionWithoutADisplay) {
  ProgramRun run = run_program({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("Quorix Flow ") + QF_PROJECT_VERSION + "\n");
  EXPECT_EQ(run.err, "");
}

TEST(CommandLineTest, HelpListsTheSwitchesWithoutADisplay) {
  ProgramRun run = run_program({"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.rfind("Usage: quorix-flow", 0), 0u) << run.out;
  for (const char* flag : {"--automation", "--version", "--help"}) {
    EXPECT_NE(run.out.find(flag), std::string::npos) << flag;
  }
  EXPECT_EQ(run.err, "");
}

TEST(CommandLineTest, AnUnknownSwitchPrintsTheHelpToStandardErrorAndExitsWith2) {
  ProgramRun run = run_program({"--automation", "--no-such-switch"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("unknown option --no-such-switch"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Usage: quorix-flow"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace qf

// No GTK here: the program under test is another process, and this one needs no display either.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
