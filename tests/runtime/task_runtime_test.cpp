// The task runtime: tasks run on worker threads, several at once, many of them
// all complete, results (and failures) come back through the join handle, and
// a forked child gets a pool of its own.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "runtime/tasks/task_runtime.hpp"
#include "support/scenario.hpp"

namespace veloro::runtime {
namespace {

using namespace std::chrono_literals;
constexpr auto kTimeout = 10s;

// A flag a test can wait on with a bound.
class Signal {
 public:
  void raise() {
    {
      std::lock_guard lock(mutex_);
      raised_ = true;
    }
    changed_.notify_all();
  }
  bool wait(std::chrono::milliseconds timeout = kTimeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

TEST(TaskRuntime, RunsTasksOnWorkerThreads) {
  EXPECT_FALSE(on_worker_thread());
  auto handle = spawn_with_result([] { return std::make_pair(std::this_thread::get_id(), on_worker_thread()); });
  auto result = handle.join_for(kTimeout);
  ASSERT_TRUE(result.has_value()) << "the task did not finish";
  ASSERT_TRUE(result->has_value());
  EXPECT_NE((*result)->first, std::this_thread::get_id());
  EXPECT_TRUE((*result)->second);
}

TEST(TaskRuntime, SpawnReturnsBeforeTheTaskEnds) {
  auto release = std::make_shared<Signal>();
  auto done = std::make_shared<Signal>();
  spawn([release, done] {
    release->wait();
    done->raise();
  });
  // The spawner was not held up by the blocked task.
  EXPECT_FALSE(done->wait(50ms));
  release->raise();
  EXPECT_TRUE(done->wait());
}

TEST(TaskRuntime, RunsTasksAtTheSameTime) {
  // Each task waits for the other: only two workers at once can finish them.
  auto first = std::make_shared<Signal>();
  auto second = std::make_shared<Signal>();
  auto a = spawn_with_result([first, second] {
    first->raise();
    return second->wait();
  });
  auto b = spawn_with_result([first, second] {
    second->raise();
    return first->wait();
  });
  auto ra = a.join_for(kTimeout);
  auto rb = b.join_for(kTimeout);
  ASSERT_TRUE(ra && rb);
  EXPECT_TRUE(ra->value());
  EXPECT_TRUE(rb->value());
}

TEST(TaskRuntime, ManyTasksAllComplete) {
  constexpr int kTasks = 2000;
  std::atomic<int> finished{0};
  std::atomic<int> running{0};
  std::atomic<int> most_running{0};
  std::mutex threads_mutex;
  std::set<std::thread::id> threads;
  auto all_done = std::make_shared<Signal>();
  for (int i = 0; i < kTasks; ++i) {
    spawn([&, all_done] {
      int now = ++running;
      int seen = most_running.load();
      while (now > seen && !most_running.compare_exchange_weak(seen, now)) {
      }
      {
        std::lock_guard lock(threads_mutex);
        threads.insert(std::this_thread::get_id());
      }
      --running;
      if (++finished == kTasks) all_done->raise();
    });
  }
  ASSERT_TRUE(all_done->wait()) << finished.load() << " of " << kTasks << " tasks finished";
  EXPECT_LE(most_running.load(), static_cast<int>(worker_limit()));
  std::lock_guard lock(threads_mutex);
  EXPECT_LE(threads.size(), worker_limit());
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(TaskRuntime, GivesBackValuesAndVoid) {
  auto text = spawn_with_result([] { return std::string("answer"); });
  auto number = spawn_with_result([] { return 6 * 7; });
  std::atomic<bool> ran{false};
  auto nothing = spawn_with_result([&] { ran = true; });
  EXPECT_EQ(text.join(), "answer");
  EXPECT_EQ(number.join(), 42);
  auto done = nothing.join();
  EXPECT_TRUE(done.has_value());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(nothing.is_finished());
}

TEST(TaskRuntime, MoveOnlyTasksAndResults) {
  auto owned = std::make_unique<int>(5);
  auto handle = spawn_with_result([owned = std::move(owned)]() mutable { return std::move(owned); });
  auto result = handle.join();
  ASSERT_TRUE(result.has_value());
  ASSERT_TRUE(*result);
  EXPECT_EQ(**result, 5);
}

TEST(TaskRuntime, AThrowingTaskIsReportedAsFailedAndTheWorkersCarryOn) {
  auto failing = spawn_with_result([]() -> int { throw std::runtime_error("disk on fire"); });
  auto result = failing.join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind, JoinError::Kind::Failed);
  EXPECT_EQ(result.error().message, "disk on fire");

  // Fire-and-forget tasks that throw do not take a worker down with them.
  for (unsigned i = 0; i < worker_limit() * 2; ++i) spawn([] { throw std::logic_error("ignored"); });
  EXPECT_EQ(spawn_with_result([] { return 1; }).join(), 1);
}

TEST(TaskRuntime, ATaskDroppedUnrunIsReportedAsCancelled) {
  // What a worker-less pool does with a task: it destroys it, sender included.
  auto state = std::make_shared<detail::JoinState<int>>();
  JoinHandle<int> handle(state);
  { detail::JoinSender<int> sender(state); }
  auto result = handle.join_for(kTimeout);
  ASSERT_TRUE(result.has_value());
  ASSERT_FALSE(result->has_value());
  EXPECT_EQ(result->error().kind, JoinError::Kind::Cancelled);
}

TEST(TaskRuntime, WaitingWithATimeoutGivesUp) {
  auto release = std::make_shared<Signal>();
  auto handle = spawn_with_result([release] { return release->wait(); });
  EXPECT_FALSE(handle.join_for(20ms).has_value());
  EXPECT_FALSE(handle.is_finished());
  release->raise();
  EXPECT_EQ(handle.join(), true);
}

TEST(TaskRuntime, AForkedChildRunsTasksOnItsOwnWorkers) {
  // Start the parent's workers first: none of them exists in the child.
  for (unsigned i = 0; i < worker_limit(); ++i) ASSERT_TRUE(spawn_with_result([] { return 0; }).join());
  auto result = test::run_scenario(
      [] {
        auto answer = spawn_with_result([] { return 7; }).join_for(kTimeout);
        std::_Exit(answer && answer->has_value() && **answer == 7 ? 0 : 3);
      },
      30s);
  EXPECT_FALSE(result.timed_out);
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
}  // namespace veloro::runtime
