/*
 * Puts menus into windows' menu bars and keeps each window's recorded menu in step. Both
 * application-menu functions go through set_window_menu, which removes the old menu before showing
 * the new one.
 */
#include "core/window/window_menu.hpp"

#include "core/app/app_manager.hpp"

namespace veloro {

Result<MenuPtr> set_window_menu(const Window& window, MenuPtr menu) {
  auto gtk_window = window.dispatcher().gtk_window();
  auto box = window.dispatcher().default_vbox();
  if (!gtk_window || !box) return std::unexpected(Error::window_not_found());
  MenuPtr previous = window.menu();
  if (previous == menu) return std::unexpected(Error::menu(runtime::menu::kAlreadyInitialized));
  if (previous) (void)previous->remove_from_window(window.id());
  if (auto shown = menu->show_in_window(gtk_window->get(), box->get(), window.id()); !shown) {
    // The previous menu has already been removed, so the window must record none rather than a
    // menu it no longer shows.
    window.exchange_menu(nullptr);
    return std::unexpected(Error::menu(shown.error()));
  }
  window.exchange_menu(menu);
  return previous;
}

Result<MenuPtr> set_app_menu(const AppHandle& app, MenuPtr menu) {
  MenuPtr previous = app.manager().exchange_app_menu(menu);
  for (const auto& window : app.manager().windows()) {
    MenuPtr shown = window.menu();
    // With A replaced by B, windows showing A or nothing get B, while one showing C keeps C.
    if (shown && shown != previous) continue;  // a menu of its own stays
    // set_window_menu reports an error for a menu already shown, which would end this loop early.
    if (shown == menu) continue;
    if (auto set = set_window_menu(window, menu); !set) return std::unexpected(set.error());
  }
  return previous;
}

void show_app_menu_in(const AppHandle& app, const Window& window) {
  if (window.menu()) return;
  if (MenuPtr menu = app.manager().app_menu()) (void)set_window_menu(window, std::move(menu));
}

void forget_window_menu(const Window& window) {
  // Exchanging first clears the record, so a second call finds null and does nothing.
  if (MenuPtr menu = window.exchange_menu(nullptr)) (void)menu->remove_from_window(window.id());
}

void on_window_menu_event(const Window& window, WindowMenuEventListener listener) {
  window.app_handle().manager().add_window_menu_listener(window.label(), std::move(listener));
}

}  // namespace veloro
