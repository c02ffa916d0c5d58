/*
 * Builds and edits the GTK widgets of a single menu item, and finds the window an item sits under.
 * New items and later icon changes go through one routine that fills the item's child, so both
 * give the same layout. Text changes find the label by searching that layout, so a change to how
 * the child is built must be matched in the search. The widgets themselves hold the state; only a
 * fixed table of icon names lasts between calls.
 */
#include "runtime/menu/menu_widgets.hpp"

#include <map>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/menu/menu_label.hpp"
#include "runtime/window/window_icon.hpp"

namespace veloro::runtime::menu {

namespace {

constexpr int kIconPixels = 16;

// Counterparts in the freedesktop icon theme; names without one show nothing.
const char* theme_icon_name(std::string_view name) {
  // Built on the first call and kept. Lookup is exact and case-sensitive: "Home" gives "go-home",
  // "home" gives null.
  static const std::map<std::string_view, const char*> names = {
      {"Add", "list-add"},
      {"Bookmarks", "user-bookmarks"},
      {"Caution", "dialog-warning"},
      {"Computer", "computer"},
      {"EnterFullScreen", "view-fullscreen"},
      {"ExitFullScreen", "view-restore"},
      {"Folder", "folder"},
      {"GoLeft", "go-previous"},
      {"GoRight", "go-next"},
      {"Home", "go-home"},
      {"Info", "dialog-information"},
      {"LockLocked", "changes-prevent"},
      {"LockUnlocked", "changes-allow"},
      {"Network", "network-workgroup"},
      {"PreferencesGeneral", "preferences-system"},
      {"Refresh", "view-refresh"},
      {"RefreshFreestanding", "view-refresh"},
      {"Remove", "list-remove"},
      {"Share", "emblem-shared"},
      {"StopProgress", "process-stop"},
      {"StopProgressFreestanding", "process-stop"},
      {"TrashEmpty", "user-trash"},
      {"TrashFull", "user-trash-full"},
      {"User", "avatar-default"},
  };
  auto found = names.find(name);
  return found == names.end() ? nullptr : found->second;
}

// An image of the icon at menu size, or null when there is nothing to show.
GtkWidget* icon_image(const MenuIcon& icon) {
  if (const auto* named = std::get_if<NativeIcon>(&icon)) {
    const char* theme_name = theme_icon_name(named->name);
    return theme_name ? gtk_image_new_from_icon_name(theme_name, GTK_ICON_SIZE_MENU) : nullptr;
  }
  // Both sides are forced to kIconPixels, so the aspect ratio is not kept: a 64x32 icon becomes
  // 16x16. The image takes its own reference to the scaled pixbuf, so the local one can go at the
  // end of the scope.
  auto pixels = pixbuf_from_icon(std::get<Icon>(icon));
  auto scaled = glib::adopt_gobject(
      gdk_pixbuf_scale_simple(pixels.get(), kIconPixels, kIconPixels, GDK_INTERP_BILINEAR));
  return scaled ? gtk_image_new_from_pixbuf(scaled.get()) : nullptr;
}

GtkWidget* new_label(GtkWidget* item, const std::string& text) {
  GtkWidget* label = gtk_accel_label_new("");
  gtk_label_set_text_with_mnemonic(GTK_LABEL(label), gtk_mnemonic_label(text).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), item);
  // Ties the shortcut text to the item, so accelerators the caller adds to the item show here,
  // also in a label rebuilt later.
  gtk_accel_label_set_accel_widget(GTK_ACCEL_LABEL(label), item);
  return label;
}

// The item's child: the label alone, or an icon and the label side by side.
void fill_child(GtkWidget* item, const std::string& text, const std::optional<MenuIcon>& icon) {
  // A GtkBin holds one child, so the old one must go before another is added. A label pointer
  // taken from the item earlier must not be used after this.
  if (GtkWidget* old = gtk_bin_get_child(GTK_BIN(item))) gtk_widget_destroy(old);
  GtkWidget* label = new_label(item, text);
  GtkWidget* image = icon ? icon_image(*icon) : nullptr;
  if (!image) {
    gtk_container_add(GTK_CONTAINER(item), label);
  } else {
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
    gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), label, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(item), box);
  }
  // Shows the item itself as well as its child, so a hidden item becomes visible when its icon is
  // changed.
  gtk_widget_show_all(item);
}

}  // namespace

GtkWidget* new_item_widget(const ItemOptions& init) {
  if (init.kind == Kind::Predefined && init.predefined == Predefined::Separator) {
    GtkWidget* separator = gtk_separator_menu_item_new();
    gtk_widget_show(separator);
    return separator;
  }
  GtkWidget* item = init.kind == Kind::Check ? gtk_check_menu_item_new() : gtk_menu_item_new();
  // A change of state emits "activate"; done here, before the caller has the widget, it reaches no
  // handler of the caller's.
  if (init.kind == Kind::Check) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), init.checked);
  fill_child(item, init.text, init.icon);
  gtk_widget_set_sensitive(item, init.enabled);
  return item;
}

GtkLabel* item_label(GtkWidget* item) {
  GtkWidget* child = GTK_IS_BIN(item) ? gtk_bin_get_child(GTK_BIN(item)) : nullptr;
  if (child && GTK_IS_LABEL(child)) return GTK_LABEL(child);
  if (child && GTK_IS_BOX(child)) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(child));
    GtkLabel* found = nullptr;
    for (GList* it = children; it && !found; it = it->next) {
      if (GTK_IS_LABEL(it->data)) found = GTK_LABEL(it->data);
    }
    g_list_free(children);
    return found;
  }
  return nullptr;
}

void set_item_label(GtkWidget* item, const std::string& text) {
  if (GtkLabel* label = item_label(item)) gtk_label_set_text_with_mnemonic(label, gtk_mnemonic_label(text).c_str());
}

void set_item_icon(GtkWidget* item, const std::string& text, const std::optional<MenuIcon>& icon) {
  if (GTK_IS_SEPARATOR_MENU_ITEM(item)) return;
  fill_child(item, text, icon);
}

GtkWindow* window_of_item(GtkWidget* item) {
  GtkWidget* widget = item;
  while (widget) {
    // Climbs one menu level per turn. For "Open" inside "File", the parent is a GtkMenu attached
    // to the "File" item, whose parent is the menu bar, so the bar's toplevel is the answer. Menus
    // are tested first because a GtkMenu sits in a popup window of its own, which would otherwise
    // be returned.
    GtkWidget* parent = gtk_widget_get_parent(widget);
    if (!parent) return nullptr;
    if (GTK_IS_MENU(parent)) {
      // A submenu hangs off its item; a popup off the window it opened over.
      widget = gtk_menu_get_attach_widget(GTK_MENU(parent));
      if (widget && GTK_IS_WINDOW(widget)) return GTK_WINDOW(widget);
      continue;
    }
    GtkWidget* top = gtk_widget_get_toplevel(parent);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  }
  return nullptr;
}

}  // namespace veloro::runtime::menu
