#include "app/exit_deadline.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <system_error>
#include <thread>

namespace qf {

void arm_exit_deadline(int code, std::chrono::milliseconds grace) {
  static std::atomic<bool> armed{false};
  if (armed.exchange(true)) return;
  try {
    std::thread([code, grace] {
      std::this_thread::sleep_for(grace);
      static constexpr char kLine[] =
          "Ending the process: closing the windows did not finish in time\n";
      // write(2) rather than a stream: the main thread may hold a stream's lock where it hangs.
      [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, kLine, sizeof kLine - 1);
      std::_Exit(code);
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the ordinary teardown is all there is.
  }
}

}  // namespace qf
