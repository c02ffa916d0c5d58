/*
 * Turns a shared menu model into GTK widgets for each place it is shown, and carries changes and
 * signals between the two. show_in_window opens a root, and show_in recurses from there, recording
 * an Instance for each widget it makes. shells joins roots and submenu instances, so insert and
 * remove reach the copies already on screen, while the setters write model_ and walk instances_.
 * Signals come back through weak references to activated and toggled. Teardown takes a record out
 * of its list first and destroys its widget afterwards.
 */
#include "runtime/menu/menu_node.hpp"

#include <algorithm>
#include <atomic>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/menu/menu_handlers.hpp"
#include "runtime/menu/menu_widgets.hpp"
#include "runtime/menu/predefined_actions.hpp"

namespace veloro::runtime::menu {

namespace {

std::atomic<uint32_t> menu_counter{1};

using WeakNode = std::weak_ptr<MenuNode>;

// GLib runs this when the closure is released, so the WeakNode allocated in connect_node lives
// exactly as long as the signal connection.
void free_weak_node(gpointer data, GClosure*) { delete static_cast<WeakNode*>(data); }

// The node holds its widgets, so a strong reference here would form a cycle. The locked pointer
// keeps the node alive until the handler returns, even if the handler drops the menu.
void on_activate(GtkWidget* widget, gpointer data) {
  if (auto node = static_cast<WeakNode*>(data)->lock()) node->activated(widget);
}

void on_toggled(GtkWidget* widget, gpointer data) {
  if (auto node = static_cast<WeakNode*>(data)->lock()) node->toggled(widget);
}

void connect_node(GtkWidget* widget, const char* signal, GCallback callback, const std::shared_ptr<MenuNode>& node) {
  // The widget owns the closure; the closure only watches the node.
  g_signal_connect_data(widget, signal, callback, new WeakNode(node), free_weak_node, GConnectFlags(0));
}

// True only for the thread that has acquired the default main context, as a thread running its
// loop has. While no thread owns it, this is false everywhere.
bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != 0; }

}  // namespace

// fetch_add returns the value before the addition, so the first call yields 1, and calls from
// several threads never get the same number.
uint32_t next_menu_number() { return menu_counter.fetch_add(1); }

// make_shared cannot reach the private constructor. The node must be owned by a shared_ptr before
// it is shown, since show_in calls shared_from_this.
std::shared_ptr<MenuNode> MenuNode::create(ItemOptions init) {
  return std::shared_ptr<MenuNode>(new MenuNode(std::move(init)));
}

MenuNode::MenuNode(ItemOptions init) : model_(std::move(init)) {
  if (model_.kind == Kind::Predefined) {
    // Predefined items never take a chosen id, and bring their own label and key.
    model_.id.reset();
    if (model_.text.empty()) model_.text = std::string(default_label(model_.predefined));
    model_.accelerator = default_accelerator(model_.predefined);
  }
  // Without a chosen id the next counter value becomes the id as decimal text, such as "7".
  id_ = model_.id ? *model_.id : std::to_string(next_menu_number());
}

MenuNode::~MenuNode() {
  // Widgets still held here belong to popups or menu bars nobody took down.
  std::vector<glib::GObjectPtr<GtkWidget>> leftovers;
  for (auto& root : roots_) leftovers.push_back(std::move(root.shell));
  for (auto& instance : instances_) leftovers.push_back(std::move(instance.widget));
  if (leftovers.empty()) return;
  // Serves both as a direct call and as an idle callback. It takes ownership of the vector at
  // once, so the vector is freed on every way out, and G_SOURCE_REMOVE makes the idle run a single
  // one.
  auto destroy = [](gpointer data) -> gboolean {
    std::unique_ptr<std::vector<glib::GObjectPtr<GtkWidget>>> widgets(
        static_cast<std::vector<glib::GObjectPtr<GtkWidget>>*>(data));
    return glib::guard("menu widgets release", [&]() -> gboolean {
      for (auto& widget : *widgets) {
        if (widget) gtk_widget_destroy(widget.get());
      }
      return G_SOURCE_REMOVE;
    });
  };
  auto* widgets = new std::vector<glib::GObjectPtr<GtkWidget>>(std::move(leftovers));
  // GTK widgets may only be destroyed on the main thread. From elsewhere the vector is handed to
  // the default main context, which runs the callback on the thread that iterates it.
  if (on_main_thread()) {
    destroy(widgets);
  } else {
    g_idle_add(destroy, widgets);
  }
}

// A submenu is shown through its instances and a menu bar or popup through its roots; a submenu
// opened as a popup has both, so both lists count.
std::vector<MenuNode::Shell> MenuNode::shells() const {
  std::vector<Shell> out;
  for (const auto& root : roots_) out.push_back({GTK_MENU_SHELL(root.shell.get()), root.accel.get()});
  for (const auto& instance : instances_) {
    if (instance.submenu) out.push_back({GTK_MENU_SHELL(instance.submenu.get()), instance.accel});
  }
  return out;
}

// Counts the node itself, so insert also refuses to add a menu to itself. That refusal keeps the
// tree free of cycles, without which this recursion and find might not end.
bool MenuNode::holds(const MenuNode* node) const {
  if (this == node) return true;
  return std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return item->holds(node); });
}

MenuResult<void> MenuNode::insert(std::shared_ptr<MenuNode> item, std::optional<size_t> position) {
  if (!is_container() || item->kind() == Kind::Menu) return std::unexpected("unexpected menu item kind");
  if (item->holds(this)) return std::unexpected("a menu cannot hold itself");
  // Position 9 in a menu of three items becomes 3, the end. The same index then places the widget
  // in each shell, which keeps widget order equal to items_ order; remove relies on that.
  size_t index = std::min(position.value_or(items_.size()), items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), item);
  for (const auto& shell : shells()) item->show_in(shell, static_cast<int>(index));
  return {};
}

MenuResult<void> MenuNode::remove(const std::shared_ptr<MenuNode>& item) {
  auto found = std::find(items_.begin(), items_.end(), item);
  if (found == items_.end()) return std::unexpected(kNotAChild);
  size_t index = static_cast<size_t>(found - items_.begin());
  for (const auto& shell : shells()) {
    // The item's widget in this shell is the one at its index.
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell.shell));
    auto* widget = static_cast<GtkWidget*>(g_list_nth_data(children, static_cast<guint>(index)));
    g_list_free(children);
    if (!widget) {
      // A shell GTK destroyed already: any of the item's widgets there.
      auto in_shell = std::find_if(item->instances_.begin(), item->instances_.end(),
                                   [&](const Instance& instance) { return instance.parent == shell.shell; });
      if (in_shell != item->instances_.end()) widget = in_shell->widget.get();
    }
    if (widget) item->hide_instance(widget);
  }
  // Erased after the widgets are gone: the loop needs the index, and hide_instance changes
  // instance lists but not items_, so the iterator still holds.
  items_.erase(found);
  return {};
}

std::shared_ptr<MenuNode> MenuNode::remove_at(size_t position) {
  if (position >= items_.size()) return nullptr;
  // Copied, not referenced, so the item outlives its removal even when this menu was its last
  // owner.
  auto item = items_[position];
  (void)remove(item);
  return item;
}

// Tests the items below this node, not the node itself. With duplicate ids the first match wins,
// and an item's own subtree is searched before its next sibling.
std::shared_ptr<MenuNode> MenuNode::find(std::string_view id) const {
  for (const auto& item : items_) {
    if (item->id() == id) return item;
    if (auto inner = item->find(id)) return inner;
  }
  return nullptr;
}

void MenuNode::show_in(const Shell& shell, int position) {
  GtkWidget* widget = new_item_widget(model_);
  Instance instance{shell.shell, shell.accel, glib::GObjectPtr<GtkWidget>::retain(widget), nullptr};
  // The accelerator is registered per shell, so each window's group triggers the copy shown in
  // that window.
  if (shell.accel && model_.accelerator) {
    gtk_widget_add_accelerator(widget, "activate", shell.accel, model_.accelerator->key, model_.accelerator->modifiers,
                               GTK_ACCEL_VISIBLE);
  }
  if (model_.kind == Kind::Submenu) {
    GtkWidget* submenu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(submenu), shell.accel);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
    instance.submenu = glib::GObjectPtr<GtkWidget>::retain(submenu);
  } else if (!GTK_IS_SEPARATOR_MENU_ITEM(widget)) {
    // Connected after the widget is built, so signals raised while its first state is set reach no
    // handler. Submenus and separators are left unconnected and report nothing.
    connect_node(widget, "activate", G_CALLBACK((glib::guarded_callback<"activate", &on_activate>)), shared_from_this());
    if (model_.kind == Kind::Check) connect_node(widget, "toggled", G_CALLBACK((glib::guarded_callback<"toggled", &on_toggled>)), shared_from_this());
  }
  gtk_menu_shell_insert(shell.shell, widget, position);
  // Read before the move below empties the instance. The shell is null for anything but a submenu,
  // and the recursion stops there.
  Shell inner{instance.submenu ? GTK_MENU_SHELL(instance.submenu.get()) : nullptr, shell.accel};
  instances_.push_back(std::move(instance));
  if (inner.shell) {
    for (const auto& item : items_) item->show_in(inner, -1);
  }
}

// A widget that is not a copy of this object is ignored. The record moves to a local first, which
// keeps the widget referenced through the erase, and nested items go before the widget that
// contains them.
void MenuNode::hide_instance(GtkWidget* widget) {
  auto found = std::find_if(instances_.begin(), instances_.end(),
                            [&](const Instance& instance) { return instance.widget.get() == widget; });
  if (found == instances_.end()) return;
  Instance instance = std::move(*found);
  instances_.erase(found);
  if (instance.submenu) hide_items_from(GTK_MENU_SHELL(instance.submenu.get()));
  gtk_widget_destroy(instance.widget.get());
}

// Removes one instance per entry of items_, so an item added twice is visited twice and loses both
// copies.
void MenuNode::hide_items_from(GtkMenuShell* shell) {
  // By the instances' own record of their shell: a shell that GTK already
  // destroyed with its window has no children left to ask.
  for (const auto& item : items_) {
    auto in_shell = std::find_if(item->instances_.begin(), item->instances_.end(),
                                 [&](const Instance& instance) { return instance.parent == shell; });
    if (in_shell != item->instances_.end()) item->hide_instance(in_shell->widget.get());
  }
}

void MenuNode::set_text(std::string text) {
  model_.text = std::move(text);
  for (const auto& instance : instances_) set_item_label(instance.widget.get(), model_.text);
}

void MenuNode::set_enabled(bool enabled) {
  model_.enabled = enabled;
  for (const auto& instance : instances_) gtk_widget_set_sensitive(instance.widget.get(), enabled);
}

// gtk_check_menu_item_set_active emits "activate" and "toggled" when the state changes. syncing_
// makes both handlers return early, so a change made by code is not reported and does not recurse.
void MenuNode::set_checked(bool checked) {
  model_.checked = checked;
  syncing_ = true;
  for (const auto& instance : instances_) {
    if (GTK_IS_CHECK_MENU_ITEM(instance.widget.get())) {
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(instance.widget.get()), checked);
    }
  }
  syncing_ = false;
}

// The old key is still read from model_ to unregister it, so the model is updated only after the
// loop.
void MenuNode::set_accelerator(std::optional<Accelerator> accelerator) {
  for (const auto& instance : instances_) {
    if (!instance.accel) continue;
    if (model_.accelerator) {
      gtk_widget_remove_accelerator(instance.widget.get(), instance.accel, model_.accelerator->key,
                                    model_.accelerator->modifiers);
    }
    if (accelerator) {
      gtk_widget_add_accelerator(instance.widget.get(), "activate", instance.accel, accelerator->key,
                                 accelerator->modifiers, GTK_ACCEL_VISIBLE);
    }
  }
  model_.accelerator = accelerator;
}

void MenuNode::set_icon(std::optional<MenuIcon> icon) {
  model_.icon = std::move(icon);
  for (const auto& instance : instances_) set_item_icon(instance.widget.get(), model_.text, model_.icon);
}

// The root is recorded before the items are shown, and each window gets its own accelerator group.
MenuResult<void> MenuNode::show_in_window(GtkWindow* window, GtkBox* box, uint64_t key) {
  if (is_shown_in_window(key)) return std::unexpected(kAlreadyInitialized);
  Root root;
  root.key = key;
  root.menu_bar = true;
  root.window = glib::GObjectPtr<GtkWindow>::retain(window);
  root.shell = glib::GObjectPtr<GtkWidget>::retain(gtk_menu_bar_new());
  root.accel = glib::adopt_gobject(gtk_accel_group_new());
  gtk_window_add_accel_group(window, root.accel.get());
  Shell shell{GTK_MENU_SHELL(root.shell.get()), root.accel.get()};
  // Taken here because the move below leaves root empty.
  GtkWidget* bar = root.shell.get();
  roots_.push_back(std::move(root));
  for (const auto& item : items_) item->show_in(shell, -1);
  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
  gtk_box_reorder_child(box, bar, 0);
  gtk_widget_show(bar);
  return {};
}

// Checks for a menu bar first, since drop_root also accepts popup keys and stays silent on an
// unknown one.
MenuResult<void> MenuNode::remove_from_window(uint64_t key) {
  auto found = std::find_if(roots_.begin(), roots_.end(),
                            [&](const Root& root) { return root.menu_bar && root.key == key; });
  if (found == roots_.end()) return std::unexpected(kNotInitialized);
  drop_root(key);
  return {};
}

bool MenuNode::is_shown_in_window(uint64_t key) const {
  return std::any_of(roots_.begin(), roots_.end(), [&](const Root& root) { return root.menu_bar && root.key == key; });
}

GtkWidget* MenuNode::menu_bar_of(uint64_t key) const {
  for (const auto& root : roots_) {
    if (root.menu_bar && root.key == key) return root.shell.get();
  }
  return nullptr;
}

// Shared by menu bars and closed popups. The local root keeps shell and accelerator group alive
// while the item records pointing at them are removed. Only a menu bar's group was added to the
// window, so only that one is taken off.
void MenuNode::drop_root(uint64_t key) {
  auto found = std::find_if(roots_.begin(), roots_.end(), [&](const Root& root) { return root.key == key; });
  if (found == roots_.end()) return;
  Root root = std::move(*found);
  roots_.erase(found);
  hide_items_from(GTK_MENU_SHELL(root.shell.get()));
  if (root.menu_bar && root.window) gtk_window_remove_accel_group(root.window.get(), root.accel.get());
  gtk_widget_destroy(root.shell.get());
}

// For a check item GTK emits "toggled" from within "activate", before this handler, so the model
// already has the new state when the id is reported.
void MenuNode::activated(GtkWidget* widget) {
  if (syncing_) return;
  if (model_.kind == Kind::Predefined) {
    perform_predefined(model_.predefined, model_.about, window_of_item(widget));
    return;
  }
  // Reported last: a handler may change or drop this very menu.
  report_activation(id_);
}

void MenuNode::toggled(GtkWidget* widget) {
  if (syncing_) return;
  // The user toggled one copy; the model and the other copies follow.
  set_checked(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget)) != 0);
}

}  // namespace veloro::runtime::menu
