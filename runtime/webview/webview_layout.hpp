#pragma once
// Keeps child webviews with auto-resize bounds in step with their window.
#include <optional>

#include "runtime/window_store.hpp"

namespace veloro::runtime {

// Gives every child webview of the window with auto-resize fractions its new
// bounds for the window's new inner size. Main thread only; errors are ignored.
void apply_auto_resize(WindowRecord& window, PhysicalSize inner_size);

// The fractions of the window's inner size that a webview's bounds make up;
// nothing for a window without area. Pure.
std::optional<AutoResizeBounds> auto_resize_fractions(PhysicalPosition position, PhysicalSize size,
                                                      PhysicalSize window_inner_size);

// Turns auto-resize on (fractions from the webview's current bounds) or off.
// Main thread only.
void set_auto_resize(WindowRecord& window, WebviewRecord& webview, bool enabled);
// Recomputes the fractions after the webview's bounds changed, when auto-resize is on.
void refresh_auto_resize(WindowRecord& window, WebviewRecord& webview);

}  // namespace veloro::runtime
