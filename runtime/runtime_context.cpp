/*
 * Keeps the lookups on the shared state: the native id map is guarded by its own mutex, while the
 * window store has no lock and goes through the main-thread check instead.
 */
#include "runtime/runtime_context.hpp"

#include "runtime/main_thread_check.hpp"

#include "runtime/theme/theme_watcher.hpp"
#include "runtime/webview/web_context_store.hpp"
#include "runtime/window/window_requests.hpp"

namespace veloro::runtime {

// Both are defined here because the unique_ptr members need the complete types that the header
// only forward-declares.
RuntimeContext::RuntimeContext() = default;
RuntimeContext::~RuntimeContext() = default;

std::optional<WindowId> RuntimeContext::window_for_native(unsigned native_id) {
  std::lock_guard lock(native_ids_mutex);
  auto it = native_ids.find(native_id);
  if (it == native_ids.end()) return std::nullopt;
  return it->second;
}

void RuntimeContext::map_native(unsigned native_id, WindowId id) {
  std::lock_guard lock(native_ids_mutex);
  native_ids[native_id] = id;
}

void RuntimeContext::unmap_native(unsigned native_id) {
  std::lock_guard lock(native_ids_mutex);
  native_ids.erase(native_id);
}

WindowRecord* RuntimeContext::find_window(WindowId id) {
  check_main_thread(*this, "the window store");
  auto it = windows.find(id);
  return it == windows.end() ? nullptr : &it->second;
}

}  // namespace veloro::runtime
