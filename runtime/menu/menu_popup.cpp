// Popup menus: a GtkMenu made for one showing and released once it closes.
#include <atomic>

#include "runtime/menu/menu_node.hpp"
#include "runtime/glib/c_callback_guard.hpp"

namespace veloro::runtime::menu {

namespace {

// Popup roots are keyed above every window id.
std::atomic<uint64_t> popup_keys{uint64_t(1) << 63};

struct PopupClose {
  std::weak_ptr<MenuNode> node;
  uint64_t key;
};

// GTK wants the event that opened a menu; a call from a page has none, so
// the press is made up from the pointer over the window.
GdkEvent* made_up_press(GdkWindow* window, double x, double y) {
  GdkEvent* event = gdk_event_new(GDK_BUTTON_PRESS);
  event->button.window = GDK_WINDOW(g_object_ref(window));
  event->button.send_event = TRUE;
  event->button.time = GDK_CURRENT_TIME;
  event->button.x = x;
  event->button.y = y;
  event->button.button = 3;
  GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
  gdk_event_set_device(event, gdk_seat_get_pointer(seat));
  return event;
}

}  // namespace

void MenuNode::popup(GtkWindow* window, std::optional<std::pair<double, double>> at) {
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (!native) return;  // not realized: nothing on screen to open over
  double x = 0;
  double y = 0;
  if (at) {
    std::tie(x, y) = *at;
  } else {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(native));
    gdk_window_get_device_position_double(native, gdk_seat_get_pointer(seat), &x, &y, nullptr);
  }

  Root root;
  root.key = popup_keys.fetch_add(1);
  root.window = glib::GObjectPtr<GtkWindow>::retain(window);
  root.shell = glib::GObjectPtr<GtkWidget>::retain(gtk_menu_new());
  root.accel = glib::adopt_gobject(gtk_accel_group_new());
  GtkMenu* menu = GTK_MENU(root.shell.get());
  gtk_menu_attach_to_widget(menu, GTK_WIDGET(window), nullptr);
  gtk_menu_set_accel_group(menu, root.accel.get());
  Shell shell{GTK_MENU_SHELL(menu), root.accel.get()};
  uint64_t key = root.key;
  roots_.push_back(std::move(root));
  for (const auto& item : items_) item->show_in(shell, -1);

  // Released after the activation that closed it has been handled.
  auto* close = new PopupClose{weak_from_this(), key};
  g_signal_connect_data(
      menu, "deactivate",
      G_CALLBACK(+[](GtkMenuShell*, gpointer data) {
        glib::guard("popup menu deactivate", [&] {
          auto* pending = new PopupClose(*static_cast<PopupClose*>(data));
          g_idle_add(
              [](gpointer data) -> gboolean {
                std::unique_ptr<PopupClose> pending(static_cast<PopupClose*>(data));
                return glib::guard("popup menu release", [&]() -> gboolean {
                  if (auto node = pending->node.lock()) node->drop_root(pending->key);
                  return G_SOURCE_REMOVE;
                });
              },
              pending);
        });
      }),
      close, [](gpointer data, GClosure*) { delete static_cast<PopupClose*>(data); }, GConnectFlags(0));

  GdkRectangle rect{static_cast<int>(x), static_cast<int>(y), 1, 1};
  GdkEvent* trigger = made_up_press(native, x, y);
  gtk_menu_popup_at_rect(menu, native, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, trigger);
  gdk_event_free(trigger);
}

}  // namespace veloro::runtime::menu
