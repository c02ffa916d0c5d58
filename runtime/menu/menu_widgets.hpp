#pragma once
// The GTK widgets of one menu item: a menu item (check item, separator)
// whose child is an accelerator label, or a box with an icon and that label.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "runtime/menu/menu_types.hpp"

namespace veloro::runtime::menu {

// A new, floating item widget for `init` (label, icon, check state,
// sensitivity); accelerators and submenus are added by the caller.
GtkWidget* new_item_widget(const ItemOptions& init);

// The label inside an item widget, or null for a separator.
GtkLabel* item_label(GtkWidget* item);

// Shows `text` (page form, "&File") as the item's label.
void set_item_label(GtkWidget* item, const std::string& text);

// Rebuilds the item's child with or without an icon, keeping its label.
void set_item_icon(GtkWidget* item, const std::string& text, const std::optional<MenuIcon>& icon);

// The window an item belongs to: its menu bar's window, or the window a
// popup (or a submenu of it) was opened over. Null when it is in none.
GtkWindow* window_of_item(GtkWidget* item);

}  // namespace veloro::runtime::menu
