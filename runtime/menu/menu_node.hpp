#pragma once
// One menu object (a menu, a submenu or an item) and the GTK widgets that
// show it.
//
// The object is the model: its label, state and, for menus and submenus,
// its items. GTK widgets have one parent, while one menu may be the menu bar
// of several windows and pop up in others, so every place a menu is shown
// (a root: a window's menu bar or an open popup) gets widgets of its own,
// made from the model and kept in step with it: appending an item to a menu
// adds a widget to every shell that shows the menu, a new label reaches
// every copy.
//
// Main thread only, like the widgets. Objects are shared (resource tables,
// parents, windows); the last owner may let go on another thread, in which
// case the widgets are released on the main thread.
#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/menu/menu_types.hpp"

namespace veloro::runtime::menu {

// The next value of the process-wide counter behind generated ids (from 1).
uint32_t next_menu_number();

class MenuNode : public std::enable_shared_from_this<MenuNode> {
 public:
  static std::shared_ptr<MenuNode> create(ItemOptions init);
  ~MenuNode();
  MenuNode(const MenuNode&) = delete;
  MenuNode& operator=(const MenuNode&) = delete;

  Kind kind() const { return model_.kind; }
  const std::string& id() const { return id_; }
  Predefined predefined() const { return model_.predefined; }
  const std::optional<AboutMetadata>& about() const { return model_.about; }
  bool is_container() const { return kind() == Kind::Menu || kind() == Kind::Submenu; }

  // Items of a menu or submenu, in order.
  const std::vector<std::shared_ptr<MenuNode>>& items() const { return items_; }
  // At `position` (clamped to the end), or at the end. An item may not hold
  // the menu it is added to, and a top-level menu is no item.
  MenuResult<void> insert(std::shared_ptr<MenuNode> item, std::optional<size_t> position);
  // kNotAChild when `item` is not a direct item.
  MenuResult<void> remove(const std::shared_ptr<MenuNode>& item);
  // The removed item, or nothing past the end.
  std::shared_ptr<MenuNode> remove_at(size_t position);
  // The item with menu id `id`, searched depth first through submenus.
  std::shared_ptr<MenuNode> find(std::string_view id) const;

  const std::string& text() const { return model_.text; }
  void set_text(std::string text);
  bool enabled() const { return model_.enabled; }
  void set_enabled(bool enabled);
  bool checked() const { return model_.checked; }
  void set_checked(bool checked);
  const std::optional<Accelerator>& accelerator() const { return model_.accelerator; }
  void set_accelerator(std::optional<Accelerator> accelerator);
  const std::optional<MenuIcon>& icon() const { return model_.icon; }
  void set_icon(std::optional<MenuIcon> icon);

  // The menu as the menu bar of `window`, packed first into `box`; `key`
  // names the window (kAlreadyInitialized when it shows this menu already).
  MenuResult<void> show_in_window(GtkWindow* window, GtkBox* box, uint64_t key);
  // Takes the menu bar out again (kNotInitialized when it is not there).
  MenuResult<void> remove_from_window(uint64_t key);
  bool is_shown_in_window(uint64_t key) const;
  // The menu bar widget in that window, for tests and diagnostics.
  GtkWidget* menu_bar_of(uint64_t key) const;

  // Opens the items as a popup menu over `window`, at `at` (logical pixels
  // in the window) or at the pointer. Its widgets go when it closes.
  void popup(GtkWindow* window, std::optional<std::pair<double, double>> at);

  // Called by the widgets' signal handlers.
  void activated(GtkWidget* widget);
  void toggled(GtkWidget* widget);

 private:
  explicit MenuNode(ItemOptions init);

  // A place where this menu's items are shown: a window's menu bar or an
  // open popup, with the accelerator group its items register with.
  struct Root {
    uint64_t key = 0;
    bool menu_bar = false;
    glib::GObjectPtr<GtkWindow> window;
    glib::GObjectPtr<GtkWidget> shell;
    glib::GObjectPtr<GtkAccelGroup> accel;
  };
  // One widget showing this object inside a parent shell.
  struct Instance {
    GtkMenuShell* parent = nullptr;
    GtkAccelGroup* accel = nullptr;
    glib::GObjectPtr<GtkWidget> widget;
    glib::GObjectPtr<GtkWidget> submenu;  // a submenu's own GtkMenu
  };
  struct Shell {
    GtkMenuShell* shell;
    GtkAccelGroup* accel;
  };

  // Every shell that shows this container's items.
  std::vector<Shell> shells() const;
  // Makes a widget for this object in `shell` at `position` (-1: the end),
  // with widgets for its own items below it.
  void show_in(const Shell& shell, int position);
  // Removes the widget `widget` of this object (and its items' widgets).
  void hide_instance(GtkWidget* widget);
  // Removes the widgets of the items from one shell of this container.
  void hide_items_from(GtkMenuShell* shell);
  void drop_root(uint64_t key);
  bool holds(const MenuNode* node) const;

  ItemOptions model_;
  std::string id_;
  std::vector<std::shared_ptr<MenuNode>> items_;
  std::vector<Root> roots_;
  std::vector<Instance> instances_;
  // Set while the widgets are brought in step with the model, so that
  // their signals are not taken for the user's.
  bool syncing_ = false;
};

}  // namespace veloro::runtime::menu
