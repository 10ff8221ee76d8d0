// Runs work on the main thread and on background threads.
#pragma once

#include <functional>

namespace qf {

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Queues `task` to run on the main thread; safe to call from any thread.
  virtual void post_main(std::function<void()> task) = 0;
  // Runs `task` on a background thread.
  virtual void spawn_blocking(std::function<void()> task) = 0;
};

}  // namespace qf
