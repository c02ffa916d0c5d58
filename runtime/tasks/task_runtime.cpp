// The worker pool behind spawn(): threads are started lazily, up to a small
// limit, and then stay for the life of the process waiting for work.
#include "runtime/tasks/task_runtime.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <system_error>
#include <thread>

namespace veloro::runtime {

namespace {

using Task = std::move_only_function<void()>;

thread_local bool t_on_worker = false;

void run_guarded(Task& task) {
  try {
    task();
  } catch (...) {
    // A C++ exception must not unwind out of the worker's thread function.
    std::fprintf(stderr, "a background task failed: %s\n",
                 detail::describe_exception(std::current_exception()).c_str());
  }
}

class WorkerPool {
 public:
  explicit WorkerPool(unsigned limit) : limit_(limit) {}

  void push(Task task) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(task));
    // Idle workers take queued tasks in turn; start one more only when the
    // queue is longer than they can take right now.
    if (queue_.size() > idle_ && started_ < limit_) {
      if (start_worker()) {
        ++started_;
      } else if (started_ == 0) {
        // No thread at all will ever take it: drop it (outside the lock) so
        // its owners are released and can report the failure.
        Task orphan = std::move(queue_.back());
        queue_.pop_back();
        lock.unlock();
        return;  // `orphan` is destroyed here
      }
    }
    lock.unlock();
    ready_.notify_one();
  }

 private:
  bool start_worker() {
    try {
      std::thread([this] { work(); }).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

  void work() {
    t_on_worker = true;
    pthread_setname_np(pthread_self(), "veloro-worker");
    for (;;) {
      Task task;
      {
        std::unique_lock lock(mutex_);
        ++idle_;
        ready_.wait(lock, [&] { return !queue_.empty(); });
        --idle_;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      run_guarded(task);
    }
  }

  const unsigned limit_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> queue_;
  size_t idle_ = 0;
  unsigned started_ = 0;
};

// The pool of this process. A forked child has none of its parent's threads,
// so it forgets the parent's pool (leaking it: its lock may be held by a
// thread that does not exist in the child) and starts its own on first use.
std::atomic<WorkerPool*> g_pool{nullptr};

WorkerPool& pool() {
  if (WorkerPool* existing = g_pool.load(std::memory_order_acquire)) return *existing;
  static std::once_flag fork_hook;
  std::call_once(fork_hook, [] {
    pthread_atfork(nullptr, nullptr, [] { g_pool.store(nullptr, std::memory_order_release); });
  });
  // No thread has started yet, so losing the race costs only the allocation.
  auto* fresh = new WorkerPool(worker_limit());
  WorkerPool* expected = nullptr;
  if (g_pool.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) return *fresh;
  delete fresh;
  return *expected;
}

}  // namespace

void spawn(std::move_only_function<void()> task) {
  if (!task) return;
  pool().push(std::move(task));
}

unsigned worker_limit() {
  // Tasks may block on the main thread, so keep a few even on small machines.
  return std::clamp(std::thread::hardware_concurrency(), 4u, 16u);
}

bool on_worker_thread() { return t_on_worker; }

namespace detail {

std::string describe_exception(std::exception_ptr error) {
  try {
    std::rethrow_exception(std::move(error));
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace detail

}  // namespace veloro::runtime
