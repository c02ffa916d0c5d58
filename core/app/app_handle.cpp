/*
 * Forwards each call on the handle to the shared manager or to the runtime handle, turning runtime
 * failures into the core's own Error so that callers meet a single error type.
 */
#include "core/app/app_handle.hpp"

#include "core/app/app_manager.hpp"

namespace veloro {

StateRegistry& AppHandle::state_registry() const { return manager_->state(); }
ResourceTable& AppHandle::resources() const { return manager_->resources(); }
const Context& AppHandle::context() const { return manager_->context(); }

Result<void> AppHandle::run_on_main_thread(std::move_only_function<void()> task) const {
  if (auto sent = runtime_.run_on_main_thread(std::move(task)); !sent) return std::unexpected(Error::runtime(sent.error()));
  return {};
}

Result<void> AppHandle::request_exit(int32_t code) const {
  if (auto sent = runtime_.request_exit(code); !sent) return std::unexpected(Error::runtime(sent.error()));
  return {};
}

}  // namespace veloro
