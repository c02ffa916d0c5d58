#pragma once
// The scope registry (`Scopes`): scope objects that plugins keep for the
// whole application, one per type, apart from the managed state itself.
// Nothing registers one in this program; the registry is in managed state so
// that a plugin that needs one finds it.
#include <memory>

#include "core/state/state_registry.hpp"

namespace veloro::ipc {

class Scopes {
 public:
  // False when a scope of that type is already there; the first one stays.
  template <class T>
  bool manage(T scope) const {
    return registry_->manage(std::move(scope));
  }
  template <class T>
  T* try_get() const {
    return registry_->try_state<T>();
  }

 private:
  std::shared_ptr<StateRegistry> registry_ = std::make_shared<StateRegistry>();
};

}  // namespace veloro::ipc
