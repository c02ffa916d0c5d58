/*
 * One mutex guards both the deque and the closed flag, so no event can slip in after close() has
 * emptied the queue.
 */
#include "runtime/event_queue.hpp"

#include <glib.h>

namespace veloro::runtime {

std::optional<LoopEvent> EventQueue::push(LoopEvent event) {
  {
    std::lock_guard lock(mutex_);
    // The event is moved only after this check, so a refused one returns to its sender intact.
    if (closed_) return event;
    events_.push_back(std::move(event));
  }
  g_main_context_wakeup(g_main_context_default());
  return std::nullopt;
}

std::optional<LoopEvent> EventQueue::pop() {
  std::lock_guard lock(mutex_);
  if (events_.empty()) return std::nullopt;
  LoopEvent event = std::move(events_.front());
  events_.pop_front();
  return event;
}

bool EventQueue::empty() {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

void EventQueue::close() {
  std::deque<LoopEvent> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    dropped.swap(events_);
  }
  // Dropped outside the lock: unanswered getters wake up as their senders go.
}

}  // namespace veloro::runtime
