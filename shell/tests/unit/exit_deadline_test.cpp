#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/exit_deadline.h"

namespace qf {
namespace {

using namespace std::chrono_literals;

// Runs `body` in a child process and answers its wait status, or -1 if it had not ended after
// `limit` (it is then killed).
template <typename Body>
int status_of_child(Body body, std::chrono::milliseconds limit) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(99);
  }
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(10ms);
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return -1;
}

TEST(ExitDeadlineTest, AHungTeardownEndsWithTheChosenStatus) {
  int status = status_of_child(
      [] {
        arm_exit_deadline(7, 100ms);
        // A second decision to end does not replace the first.
        arm_exit_deadline(3, 0ms);
        // The teardown hangs for good.
        for (;;) pause();
      },
      5s);
  ASSERT_NE(status, -1) << "the process was still running";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
}  // namespace qf
