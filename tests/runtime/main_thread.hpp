#pragma once
// Runs work on the loop's (main) thread from a scenario's driver thread and
// waits for it, for what only the main thread may touch (servers attached to
// the main context, GTK widgets, GLib signals).
#include <glib.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace veloro::test {

inline bool on_main_thread(std::function<void()> work, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  struct Task {
    std::function<void()> work;
    std::promise<void> done;
  };
  auto* task = new Task{std::move(work), {}};
  auto future = task->done.get_future();
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* task = static_cast<Task*>(data);
        task->work();
        task->done.set_value();
        return G_SOURCE_REMOVE;
      },
      task, [](gpointer data) { delete static_cast<Task*>(data); });
  return future.wait_for(timeout) == std::future_status::ready;
}

}  // namespace veloro::test
