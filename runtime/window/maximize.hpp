#pragma once
// Maximizing, including windows that are not resizable. Main thread only.
//
// GTK will not maximize a window that is not resizable, so the change runs
// as three idle steps, each in its own callback: make the window resizable,
// maximize it, make it resizable or not again. The last step waits until the
// window is maximized (at most a second), so that a window manager never sees
// a fixed size before it has maximized the window.
#include <gtk/gtk.h>

#include <optional>

namespace veloro::runtime {

inline constexpr int kMaximizeRequestPriority = 200;
inline constexpr int kMaximizeAtCreationPriority = 100;

// `restore_resizable`: the resizable flag the window ends with; when absent,
// the flag the window has when the first step runs.
void maximize_in_steps(GtkWindow* window, int priority, std::optional<bool> restore_resizable);

}  // namespace veloro::runtime
