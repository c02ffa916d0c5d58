#pragma once
// What the predefined items do when activated: editing commands in the
// focused widget of the item's window (the page, when a webview has focus),
// window state, closing through the window's close request, quitting
// through the application, and the About dialog.
#include <gtk/gtk.h>

#include <optional>

#include "runtime/menu/menu_types.hpp"

namespace veloro::runtime::menu {

void perform_predefined(Predefined item, const std::optional<AboutMetadata>& about, GtkWindow* window);

// Shows a non-modal About dialog over `window` (which may be null).
void show_about_dialog(const AboutMetadata& about, GtkWindow* window);

}  // namespace veloro::runtime::menu
