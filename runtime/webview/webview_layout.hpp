#pragma once
// Keeps child webviews with auto-resize bounds in step with their window.
#include "runtime/window_store.hpp"

namespace veloro::runtime {

// Gives every child webview of the window with auto-resize fractions its new
// bounds for the window's new inner size. Main thread only; errors are ignored.
void apply_auto_resize(WindowRecord& window, PhysicalSize inner_size);

}  // namespace veloro::runtime
