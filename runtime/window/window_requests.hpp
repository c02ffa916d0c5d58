#pragma once
// The window-request queue.
//
// Changes to a window are not applied inside the message handler that asks
// for them: they wait here until the next main-context iteration, where a
// GLib source applies them in order. A getter that follows a setter in the
// same main-thread step therefore still sees the old value. The sender may be
// used from any thread.
#include <gtk/gtk.h>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace veloro::runtime {

class WindowRequestQueue {
 public:
  // Receives the window, or nullptr for an application-wide request.
  using Request = std::move_only_function<void(GtkWindow*)>;

  explicit WindowRequestQueue(GtkApplication* application);
  ~WindowRequestQueue();
  WindowRequestQueue(const WindowRequestQueue&) = delete;
  WindowRequestQueue& operator=(const WindowRequestQueue&) = delete;

  // A request for the window with GTK application-window id `native_id`;
  // dropped when that window no longer exists by the time it runs.
  void push(unsigned native_id, Request request);
  // An application-wide request (progress, badge, theme).
  void push_global(Request request);

  // Applies everything queued so far (the source's dispatch).
  void drain();

 private:
  struct Entry {
    std::optional<unsigned> native_id;
    Request request;
  };
  void enqueue(Entry entry);

  GtkApplication* application_;
  GSource* source_ = nullptr;
  std::mutex mutex_;
  std::deque<Entry> entries_;
};

}  // namespace veloro::runtime
