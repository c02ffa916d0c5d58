#pragma once
// What the runtime keeps per window and per webview. Main thread only, except
// the listener maps and auto-resize bounds, which carry their own locks.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "runtime/native_events.hpp"

namespace veloro::runtime {

using WindowId = uint32_t;
using WebviewId = uint32_t;

class NativeWindow;
class NativeWebview;

using WindowEventCallback = std::function<void(const WindowEvent&)>;
using WebviewEventCallback = std::function<void(const WebviewEvent&)>;

template <class Callback>
struct ListenerMap {
  std::mutex mutex;
  std::map<uint32_t, Callback> listeners;

  // Calls every listener in id order. The listeners are copied out first, so
  // a listener may add or remove listeners of the same map without deadlock.
  template <class Event>
  void call_all(const Event& event) {
    std::vector<Callback> snapshot;
    {
      std::lock_guard lock(mutex);
      for (auto& [id, listener] : listeners) snapshot.push_back(listener);
    }
    for (auto& listener : snapshot) listener(event);
  }
};

// Fractions of the window's logical inner size that a child webview follows.
struct AutoResizeBounds {
  float x = 0, y = 0, width = 0, height = 0;
};

struct WebviewRecord {
  WebviewId id = 0;
  std::string label;
  std::shared_ptr<NativeWebview> webview;
  std::shared_ptr<std::mutex> bounds_mutex = std::make_shared<std::mutex>();
  std::shared_ptr<std::optional<AutoResizeBounds>> auto_resize = std::make_shared<std::optional<AutoResizeBounds>>();
  std::shared_ptr<ListenerMap<WebviewEventCallback>> listeners = std::make_shared<ListenerMap<WebviewEventCallback>>();
  bool is_child = false;  // placed at explicit bounds rather than filling the window
};

struct WindowRecord {
  std::string label;
  std::shared_ptr<NativeWindow> window;  // cleared when the window is released
  std::vector<WebviewRecord> webviews;
  std::shared_ptr<ListenerMap<WindowEventCallback>> listeners = std::make_shared<ListenerMap<WindowEventCallback>>();
};

}  // namespace veloro::runtime
