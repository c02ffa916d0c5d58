#pragma once
// The asynchronous task runtime: a small pool of worker threads shared by the
// whole process, started on first use. Asset responses and asynchronous
// commands run here, never on the main thread.
//
// A task may wait for the main thread (through a runtime message); the main
// thread must never wait for a task, so `JoinHandle::join` is for workers and
// tests only.
#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace veloro::runtime {

// Why a task gave no result: it threw (`message` says what), or it was
// dropped before it could run.
struct JoinError {
  enum class Kind { Failed, Cancelled } kind = Kind::Failed;
  std::string message;
};

template <class T>
using JoinResult = std::expected<T, JoinError>;

// Hands `task` to a worker thread and returns at once; callable from any
// thread. Tasks start in the order they were spawned but may run at the same
// time on different workers. A task that cannot be run (no worker thread can
// be started) is destroyed unrun, so whatever it owns is released: owners such
// as a scheme responder answer from their destructor. A task that throws is
// reported on standard error; the worker carries on.
void spawn(std::move_only_function<void()> task);

// The number of worker threads the pool may run at once.
unsigned worker_limit();

// Whether the calling thread is one of the pool's workers.
bool on_worker_thread();

namespace detail {
template <class T>
struct JoinState {
  std::mutex mutex;
  std::condition_variable ready;
  std::optional<JoinResult<T>> result;

  void finish(JoinResult<T> value) {
    {
      std::lock_guard lock(mutex);
      if (result) return;
      result.emplace(std::move(value));
    }
    ready.notify_all();
  }
};

// Travels with the task; reports the task as cancelled when destroyed unrun.
template <class T>
class JoinSender {
 public:
  explicit JoinSender(std::shared_ptr<JoinState<T>> state) : state_(std::move(state)) {}
  JoinSender(JoinSender&&) noexcept = default;
  JoinSender& operator=(JoinSender&&) noexcept = default;
  ~JoinSender() {
    if (state_) state_->finish(std::unexpected(JoinError{JoinError::Kind::Cancelled, "task was cancelled"}));
  }
  void send(JoinResult<T> value) {
    if (!state_) return;
    std::exchange(state_, nullptr)->finish(std::move(value));
  }

 private:
  std::shared_ptr<JoinState<T>> state_;
};

std::string describe_exception(std::exception_ptr error);
}  // namespace detail

// The result of a task spawned with `spawn_with_result`.
template <class T>
class JoinHandle {
 public:
  explicit JoinHandle(std::shared_ptr<detail::JoinState<T>> state) : state_(std::move(state)) {}

  // Blocks until the task has finished (or was dropped). Never on the main thread.
  JoinResult<T> join() {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return state_->result.has_value(); });
    return take(lock);
  }

  // As join, but gives up after `timeout` and returns nothing.
  template <class Rep, class Period>
  std::optional<JoinResult<T>> join_for(std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->ready.wait_for(lock, timeout, [&] { return state_->result.has_value(); })) return std::nullopt;
    return take(lock);
  }

  bool is_finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->result.has_value();
  }

 private:
  JoinResult<T> take(std::unique_lock<std::mutex>&) { return std::move(*state_->result); }
  std::shared_ptr<detail::JoinState<T>> state_;
};

// Runs `function` on a worker and gives its return value (or how it failed)
// through the handle.
template <class F, class T = std::invoke_result_t<F&>>
JoinHandle<T> spawn_with_result(F function) {
  auto state = std::make_shared<detail::JoinState<T>>();
  detail::JoinSender<T> sender(state);
  spawn([function = std::move(function), sender = std::move(sender)]() mutable {
    try {
      if constexpr (std::is_void_v<T>) {
        function();
        sender.send({});
      } else {
        sender.send(function());
      }
    } catch (...) {
      auto message = detail::describe_exception(std::current_exception());
      sender.send(std::unexpected(JoinError{JoinError::Kind::Failed, std::move(message)}));
    }
  });
  return JoinHandle<T>(std::move(state));
}

}  // namespace veloro::runtime
