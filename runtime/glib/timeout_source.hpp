#pragma once
// A main-context timeout that is removed when its owner goes away.
//
// Keep it as a member of the object the callback points into, like a
// SignalConnection: the callback can then never run on a destroyed owner.
// Main thread only (the timeout is attached to the default main context).
#include <glib.h>

#include "runtime/glib/c_callback_guard.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace veloro::glib {

class TimeoutSource {
 public:
  TimeoutSource() = default;
  TimeoutSource(const TimeoutSource&) = delete;
  TimeoutSource& operator=(const TimeoutSource&) = delete;
  ~TimeoutSource() { cancel(); }

  // Runs `callback` once after `delay`, replacing a timeout still pending.
  // Whole seconds use g_timeout_add_seconds, which lets GLib group wake-ups.
  void start(std::chrono::milliseconds delay, std::function<void()> callback) {
    cancel();
    auto* state = new State{this, std::move(callback)};
    if (delay.count() > 0 && delay.count() % 1000 == 0) {
      id_ = g_timeout_add_seconds_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count() / 1000), &fire, state,
                                       &destroy);
    } else {
      id_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &fire, state, &destroy);
    }
  }
  void cancel() {
    if (guint id = std::exchange(id_, 0)) g_source_remove(id);
  }
  bool pending() const { return id_ != 0; }

 private:
  struct State {
    TimeoutSource* owner;
    std::function<void()> callback;
  };
  static gboolean fire(gpointer data) {
    auto* state = static_cast<State*>(data);
    state->owner->id_ = 0;  // the source ends with this call: the callback may start a new one
    auto callback = std::move(state->callback);
    if (callback) guard("timeout", callback);
    return G_SOURCE_REMOVE;
  }
  static void destroy(gpointer data) { delete static_cast<State*>(data); }

  guint id_ = 0;
};

}  // namespace veloro::glib
