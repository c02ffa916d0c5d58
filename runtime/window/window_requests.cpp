#include "runtime/window/window_requests.hpp"

#include "runtime/glib/c_callback_guard.hpp"

namespace veloro::runtime {

namespace {
struct RequestSource {
  GSource base;
  WindowRequestQueue* queue;
};

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
  g_source_set_ready_time(source, -1);
  // The source lives as long as its queue, whatever a request does.
  return glib::guard(
      "window requests",
      [&] {
        reinterpret_cast<RequestSource*>(source)->queue->drain();
        return gboolean(G_SOURCE_CONTINUE);
      },
      [] { return gboolean(G_SOURCE_CONTINUE); });
}

GSourceFuncs request_source_funcs = {nullptr, nullptr, dispatch, nullptr, nullptr, nullptr};
}  // namespace

WindowRequestQueue::WindowRequestQueue(GtkApplication* application) : application_(application) {
  source_ = g_source_new(&request_source_funcs, sizeof(RequestSource));
  reinterpret_cast<RequestSource*>(source_)->queue = this;
  g_source_set_name(source_, "veloro window requests");
  g_source_attach(source_, g_main_context_default());
}

WindowRequestQueue::~WindowRequestQueue() {
  g_source_destroy(source_);
  g_source_unref(source_);
}

void WindowRequestQueue::push(unsigned native_id, Request request) { enqueue({native_id, std::move(request)}); }

void WindowRequestQueue::push_global(Request request) { enqueue({std::nullopt, std::move(request)}); }

void WindowRequestQueue::enqueue(Entry entry) {
  {
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Thread-safe: wakes the owning context, which runs the source next iteration.
  g_source_set_ready_time(source_, 0);
}

void WindowRequestQueue::drain() {
  std::deque<Entry> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(entries_);
  }
  // Each request behind the wall of its own: one that throws costs the
  // batch nothing.
  for (auto& entry : batch) {
    glib::guard("window request", [&] {
      if (!entry.native_id) return entry.request(nullptr);
      GtkWindow* window = gtk_application_get_window_by_id(application_, *entry.native_id);
      if (window) entry.request(window);
    });
  }
}

}  // namespace veloro::runtime
