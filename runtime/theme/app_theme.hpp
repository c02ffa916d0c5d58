#pragma once
// The application-wide theme preference. Main thread only.
#include <optional>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

struct RuntimeContext;

// Sets "gtk-application-prefer-dark-theme" on the default GtkSettings (true
// for dark, false for light or none), which every window follows, then
// queues ThemeChanged (dark, or light for light and none). The event carries
// no window, so the loop delivers it to none.
void apply_app_theme(RuntimeContext& context, std::optional<Theme> theme);

// Sets only the GTK preference, without an event (window creation).
void set_app_prefers_dark_theme(bool dark);
// What GTK is currently told to prefer.
bool app_prefers_dark_theme();

}  // namespace veloro::runtime
