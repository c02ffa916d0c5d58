#pragma once
// State shared by the runtime, every runtime handle and every dispatcher.
#include <gtk/gtk.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "runtime/event_queue.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/window_store.hpp"

namespace veloro::runtime {

class WindowRequestQueue;
class ThemeWatcher;
class WebContextStore;

enum class ControlFlow { Poll, Wait, Exit };

using RunEventCallback = std::function<void(RunEvent)>;

struct RuntimeContext {
  RuntimeContext();
  ~RuntimeContext();

  std::thread::id main_thread;
  EventQueue queue;

  // Main thread only: the window store, ordered by id, and the loop's state.
  std::map<WindowId, WindowRecord> windows;
  ControlFlow control = ControlFlow::Poll;
  RunEventCallback* callback = nullptr;  // set while the loop runs
  std::deque<WindowId> redraw_requests;

  std::mutex native_ids_mutex;
  std::map<unsigned, WindowId> native_ids;  // GTK application-window id -> window id

  std::atomic<uint32_t> next_window_id{0};
  std::atomic<uint32_t> next_webview_id{0};
  std::atomic<uint32_t> next_window_listener_id{0};
  std::atomic<uint32_t> next_webview_listener_id{0};

  glib::GObjectPtr<GtkApplication> application;
  std::unique_ptr<WindowRequestQueue> requests;
  std::unique_ptr<ThemeWatcher> theme_watcher;
  std::unique_ptr<WebContextStore> web_contexts;
  std::string webview_version;

  bool on_main_thread() const { return std::this_thread::get_id() == main_thread; }
  std::optional<WindowId> window_for_native(unsigned native_id);
  void map_native(unsigned native_id, WindowId id);
  void unmap_native(unsigned native_id);
  // Main thread only.
  WindowRecord* find_window(WindowId id);
};

}  // namespace veloro::runtime
