/*
 * Keeps a child webview's bounds as fractions of its window's inner size and turns them back into
 * logical bounds when that size changes. set_auto_resize measures the current bounds and stores
 * the fractions, apply_auto_resize scales them to a new size, and refresh_auto_resize measures
 * again where fractions are already stored. The stored fractions are read and written under the
 * webview's bounds_mutex.
 */
#include "runtime/webview/webview_layout.hpp"

#include "runtime/webview/native_webview.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

void apply_auto_resize(WindowRecord& window, PhysicalSize inner_size) {
  if (!window.window) return;
  // At scale 2 an inner width of 1600 is 800 logical, so a fraction of 0.5 gives 400. The minimum
  // of 1 rules out division by zero.
  double scale = std::max(1, window.window->scale_factor());
  double width = inner_size.width / scale, height = inner_size.height / scale;
  for (auto& webview : window.webviews) {
    std::optional<AutoResizeBounds> fractions;
    {
      // Copied out so that the lock is not held while the webview is resized.
      std::lock_guard lock(*webview.bounds_mutex);
      fractions = *webview.auto_resize;
    }
    if (!fractions || !webview.webview) continue;
    webview.webview->set_logical_bounds(LogicalPosition{fractions->x * width, fractions->y * height},
                                        LogicalSize{fractions->width * width, fractions->height * height});
  }
}

std::optional<AutoResizeBounds> auto_resize_fractions(PhysicalPosition position, PhysicalSize size,
                                                      PhysicalSize window_inner_size) {
  if (window_inner_size.width == 0 || window_inner_size.height == 0) return std::nullopt;
  // Both sides are in the same physical pixels, so the ratios equal the logical ones.
  auto width = static_cast<float>(window_inner_size.width);
  auto height = static_cast<float>(window_inner_size.height);
  return AutoResizeBounds{static_cast<float>(position.x) / width, static_cast<float>(position.y) / height,
                          static_cast<float>(size.width) / width, static_cast<float>(size.height) / height};
}

void set_auto_resize(WindowRecord& window, WebviewRecord& webview, bool enabled) {
  // Stays empty when disabled or when the window or webview is missing; storing it empty turns
  // auto-resize off.
  std::optional<AutoResizeBounds> fractions;
  if (enabled && window.window && webview.webview) {
    fractions = auto_resize_fractions(webview.webview->position(), webview.webview->size(), window.window->inner_size());
  }
  std::lock_guard lock(*webview.bounds_mutex);
  *webview.auto_resize = fractions;
}

void refresh_auto_resize(WindowRecord& window, WebviewRecord& webview) {
  {
    // Released before set_auto_resize, which locks the same mutex.
    std::lock_guard lock(*webview.bounds_mutex);
    if (!webview.auto_resize->has_value()) return;
  }
  set_auto_resize(window, webview, true);
}

}  // namespace veloro::runtime
