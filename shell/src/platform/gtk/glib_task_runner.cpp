#include "platform/gtk/glib_task_runner.h"

#include <glib.h>

#include <thread>

namespace qf {

void GlibTaskRunner::post_main(std::function<void()> task) {
  // g_idle_add_full is safe from any thread; the task runs once, in posting order.
  auto* boxed = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void GlibTaskRunner::spawn_blocking(std::function<void()> task) {
  std::thread(std::move(task)).detach();
}

}  // namespace qf
