#pragma once
// Menus as windows' menu bars: one window's own menu, the application menu
// that every window without one shows, and the listeners of a window's
// menu activations. Main thread only, except where said.
#include <memory>

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/error.hpp"
#include "core/app/run_event.hpp"
#include "core/window/window.hpp"
#include "runtime/menu/menu_node.hpp"

namespace veloro {

using MenuPtr = std::shared_ptr<runtime::menu::MenuNode>;

// Shows `menu` as the window's menu bar in place of its previous one, which
// is returned (or null). "menu error: …" when the menu already is its bar.
Result<MenuPtr> set_window_menu(const Window& window, MenuPtr menu);

// Makes `menu` the application menu and shows it on every window that has
// no menu or showed the previous application menu; returns the previous one.
Result<MenuPtr> set_app_menu(const AppHandle& app, MenuPtr menu);

// For a window just created: the application menu when it has none yet.
void show_app_menu_in(const AppHandle& app, const Window& window);

// For a destroyed window: lets its menu drop the widgets it had there.
void forget_window_menu(const Window& window);

// Calls `listener` with the window for every menu activation while the
// window exists (any thread).
void on_window_menu_event(const Window& window, WindowMenuEventListener listener);

}  // namespace veloro
