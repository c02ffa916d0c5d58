#pragma once
// The loop's event queue: an unbounded multi-producer FIFO read by the main
// thread. Every push wakes the default main context so a loop blocked in GTK
// returns and drains it; there is no polling timer.
#include <deque>
#include <mutex>
#include <optional>
#include <variant>

#include "runtime/message.hpp"

namespace veloro::runtime {

namespace loop_event {
// The start event, queued by the application's "activate".
struct Start {};
// A happening of a native window, tagged with GTK's application-window id.
struct NativeResized {};
struct NativeMoved { PhysicalPosition position; };
struct NativeCloseRequested {};
struct NativeDestroyed {};
struct NativeFocused { bool focused; };
using NativeKind = std::variant<NativeResized, NativeMoved, NativeCloseRequested, NativeDestroyed, NativeFocused>;
struct Native { unsigned native_id; NativeKind kind; };
// A theme change carries no window, so it reaches none.
struct ThemeChanged { Theme theme; };
}  // namespace loop_event

using LoopEvent = std::variant<loop_event::Start, Message, loop_event::Native, loop_event::ThemeChanged>;

class EventQueue {
 public:
  // Pushes and wakes the main context; hands the event back when the loop has ended.
  std::optional<LoopEvent> push(LoopEvent event);
  std::optional<LoopEvent> pop();
  bool empty();
  // Refuses every later push; what is still queued is dropped.
  void close();

 private:
  std::mutex mutex_;
  std::deque<LoopEvent> events_;
  bool closed_ = false;
};

}  // namespace veloro::runtime
