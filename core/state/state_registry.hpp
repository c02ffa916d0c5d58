#pragma once
// Managed state: at most one value per type for the whole application.
//
// Values are only ever added, each in its own allocation, so a reference
// handed out stays valid for the life of the registry. Values must be safe to
// use from several threads at once.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

#include "core/state/type_name.hpp"
#include "runtime/fatal.hpp"

namespace veloro {

class StateRegistry {
 public:
  // Stores `value` unless its type is already managed; false then, and the
  // new value is destroyed after the lock is released.
  template <class T>
  bool manage(T value) {
    auto holder = std::make_shared<T>(std::move(value));
    std::unique_lock lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), holder);
    lock.unlock();
    return inserted;  // `holder` (the refused value) goes with this scope when not inserted
  }

  template <class T>
  T* try_state() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // A value that was never managed is a broken invariant.
  template <class T>
  T& state() const {
    if (T* value = try_state<T>()) return *value;
    fatal("state() called before manage() for " + type_name<T>());
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace veloro
