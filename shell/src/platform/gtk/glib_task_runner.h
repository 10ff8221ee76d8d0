// Runs tasks on the GLib main loop of the default context, and on detached background threads.
#pragma once

#include "platform/main_thread.h"

namespace qf {

class GlibTaskRunner final : public TaskRunner {
 public:
  void post_main(std::function<void()> task) override;
  void spawn_blocking(std::function<void()> task) override;
};

}  // namespace qf
