#pragma once
// The application handle: cheap to copy, usable from any thread.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/error.hpp"
#include "core/plugin/plugin.hpp"
#include "core/state/resource_table.hpp"
#include "core/state/state_registry.hpp"
#include "runtime/runtime.hpp"

namespace veloro {

class AppManager;
struct Context;

// Shared, locked record of the loop's main thread.
struct EventLoopRecord {
  std::mutex mutex;
  std::thread::id main_thread_id;
};

class AppHandle {
 public:
  AppHandle(runtime::RuntimeHandle runtime, std::shared_ptr<AppManager> manager,
            std::shared_ptr<EventLoopRecord> event_loop)
      : runtime_(std::move(runtime)), manager_(std::move(manager)), event_loop_(std::move(event_loop)) {}

  // Initialises the plugin at once, then registers it in the manager's store.
  // On failure the plugin is dropped.
  Result<void> plugin(PluginPtr plugin) const;

  const runtime::RuntimeHandle& runtime() const { return runtime_; }
  AppManager& manager() const { return *manager_; }
  const std::shared_ptr<AppManager>& shared_manager() const { return manager_; }
  const std::shared_ptr<EventLoopRecord>& event_loop() const { return event_loop_; }

  StateRegistry& state_registry() const;
  template <class T>
  bool manage(T value) const { return state_registry().manage(std::move(value)); }
  template <class T>
  T& state() const { return state_registry().state<T>(); }
  template <class T>
  T* try_state() const { return state_registry().try_state<T>(); }

  // The application's own resource table.
  ResourceTable& resources() const;
  const Context& context() const;

  Result<void> run_on_main_thread(std::move_only_function<void()> task) const;
  // Asks the loop to end; `code` travels only in ExitRequested.
  Result<void> request_exit(int32_t code) const;

 private:
  runtime::RuntimeHandle runtime_;
  std::shared_ptr<AppManager> manager_;
  std::shared_ptr<EventLoopRecord> event_loop_;
};

}  // namespace veloro
