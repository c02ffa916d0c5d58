#pragma once
// A signal handler connection that disconnects itself when its owner goes away.
//
// Keep it as a member of the object the callback points into: the handler can
// then never outlive its target. C++ closures are attached with a destroy
// notify, so a closure is freed even when the signal never fires.
#include <glib-object.h>

#include <functional>
#include <utility>

namespace veloro::glib {

class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler_id) : instance_(instance), id_(handler_id) {
    if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& other) noexcept { *this = std::move(other); }
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      if (other.instance_) g_object_remove_weak_pointer(G_OBJECT(other.instance_), &other.instance_);
      instance_ = std::exchange(other.instance_, nullptr);
      id_ = std::exchange(other.id_, 0);
      if (instance_) g_object_add_weak_pointer(G_OBJECT(instance_), &instance_);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_) {
      g_object_remove_weak_pointer(G_OBJECT(instance_), &instance_);
      if (id_ && g_signal_handler_is_connected(instance_, id_)) g_signal_handler_disconnect(instance_, id_);
    }
    instance_ = nullptr;
    id_ = 0;
  }
  bool connected() const { return instance_ != nullptr && id_ != 0; }

 private:
  gpointer instance_ = nullptr;
  gulong id_ = 0;
};

// Connects a C callback with plain user data.
inline SignalConnection connect(gpointer instance, const char* signal, GCallback callback, gpointer data,
                                GConnectFlags flags = GConnectFlags(0)) {
  return SignalConnection(instance, g_signal_connect_data(instance, signal, callback, data, nullptr, flags));
}

// Connects a C callback whose user data is a heap object freed with `notify`.
inline SignalConnection connect_owned(gpointer instance, const char* signal, GCallback callback, gpointer data,
                                      GClosureNotify notify, GConnectFlags flags = GConnectFlags(0)) {
  return SignalConnection(instance, g_signal_connect_data(instance, signal, callback, data, notify, flags));
}

}  // namespace veloro::glib
