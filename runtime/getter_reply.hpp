#pragma once
// One-shot reply channels for getters.
//
// The sender travels inside a message to the main thread; the receiver stays
// with the caller. When a message is dropped unanswered (its window is gone,
// the loop has ended) the sender's destructor closes the channel, so a waiting
// caller wakes with an error instead of blocking forever.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime/runtime_error.hpp"

namespace veloro::runtime {

namespace detail {
template <class T>
struct ReplyState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<T> value;
  bool closed = false;
};
}  // namespace detail

template <class T>
class ReplySender {
 public:
  explicit ReplySender(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}
  ReplySender(ReplySender&&) noexcept = default;
  ReplySender& operator=(ReplySender&&) noexcept = default;
  ReplySender(const ReplySender&) = delete;
  ~ReplySender() { close(); }

  // Sends the one answer; later sends are ignored.
  void send(T value) {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->closed && !state_->value) state_->value = std::move(value);
      state_->closed = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }

 private:
  void close() {
    if (!state_) return;
    {
      std::lock_guard lock(state_->mutex);
      state_->closed = true;
    }
    state_->ready.notify_all();
    state_.reset();
  }
  std::shared_ptr<detail::ReplyState<T>> state_;
};

template <class T>
class ReplyReceiver {
 public:
  explicit ReplyReceiver(std::shared_ptr<detail::ReplyState<T>> state) : state_(std::move(state)) {}

  // Blocks until the answer arrives or the sender is dropped.
  RuntimeResult<T> recv() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->closed; });
    if (state_->value) return std::move(*state_->value);
    return std::unexpected(errors::receive_message());
  }
  // Answers what has been sent so far, without waiting.
  std::optional<T> try_recv() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->value, std::nullopt);
  }

 private:
  std::shared_ptr<detail::ReplyState<T>> state_;
};

template <class T>
std::pair<ReplySender<T>, ReplyReceiver<T>> reply_channel() {
  auto state = std::make_shared<detail::ReplyState<T>>();
  return {ReplySender<T>(state), ReplyReceiver<T>(state)};
}

}  // namespace veloro::runtime
