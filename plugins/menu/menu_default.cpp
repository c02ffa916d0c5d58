// `create_default`: a menu bar with the usual Edit, Window and Help menus.
#include "core/app/app_manager.hpp"
#include "plugins/menu/menu_command.hpp"
#include "plugins/menu/menu_commands.hpp"

namespace veloro::plugins::menu {

namespace {

using layer::Kind;
using layer::Predefined;

// `about` is passed for the About item alone; the other items leave it empty, and none of them
// sets an id.
MenuPtr predefined(Predefined item, std::optional<layer::AboutMetadata> about = std::nullopt) {
  layer::ItemOptions init;
  init.kind = Kind::Predefined;
  init.predefined = item;
  init.about = std::move(about);
  return layer::MenuNode::create(std::move(init));
}

// An `id` of nullopt stays unset, as for the Edit menu; Window and Help bring fixed ids.
MenuPtr submenu(std::string text, std::optional<std::string> id) {
  layer::ItemOptions init;
  init.kind = Kind::Submenu;
  init.text = std::move(text);
  init.id = std::move(id);
  return layer::MenuNode::create(std::move(init));
}

// Inserts in list order without naming a position and stops at the first refusal; items inserted
// before it are not taken out again. The layer's error is wrapped as a menu error, so callers can
// pass it on unchanged.
Result<void> fill(const MenuPtr& menu, const std::vector<MenuPtr>& items) {
  for (const auto& item : items) {
    if (auto added = menu->insert(item, std::nullopt); !added) return std::unexpected(Error::menu(added.error()));
  }
  return {};
}

// Name, version, copyright and publisher, each only when the application has one.
layer::AboutMetadata about_application(const AppManager& manager) {
  layer::AboutMetadata about;
  const auto& package = manager.context().package_info;
  if (!package.crate_name.empty()) about.name = package.crate_name;
  about.version = package.version.to_string();
  about.copyright = manager.config().copyright;
  // `authors` is a list, so the single publisher becomes a list of one; without a publisher it
  // stays unset.
  if (manager.config().publisher) about.authors = std::vector<std::string>{*manager.config().publisher};
  return about;
}

// The objects are made in a fixed order, which fixes their generated ids.
Result<MenuPtr> default_menu(const AppManager& manager) {
  // Window is made first although the bar shows Edit first. Position comes from the lists filled
  // below, so moving a line here would change the order of creation and not the layout.
  std::vector<MenuPtr> window_items = {predefined(Predefined::Minimize), predefined(Predefined::Maximize),
                                       predefined(Predefined::CloseWindow)};
  MenuPtr window_menu = submenu("Window", "__veloro_window_menu__");
  MenuPtr about = predefined(Predefined::About, about_application(manager));
  MenuPtr help_menu = submenu("Help", "__veloro_help_menu__");
  std::vector<MenuPtr> edit_items;
  for (auto item : {Predefined::Undo, Predefined::Redo, Predefined::Separator, Predefined::Cut, Predefined::Copy,
                    Predefined::Paste, Predefined::SelectAll}) {
    edit_items.push_back(predefined(item));
  }
  MenuPtr edit_menu = submenu("Edit", std::nullopt);
  layer::ItemOptions menu_init;
  menu_init.kind = Kind::Menu;
  MenuPtr menu = layer::MenuNode::create(std::move(menu_init));

  // The pairs hold pointers, so filling `edit_menu` here also fills the one placed in the bar. The
  // bar comes last and takes three submenus that already have their items.
  for (auto [container, items] : {std::pair{window_menu, window_items}, std::pair{help_menu, std::vector{about}},
                                  std::pair{edit_menu, edit_items}, std::pair{menu, std::vector{edit_menu, window_menu, help_menu}}}) {
    if (auto filled = fill(container, items); !filled) return std::unexpected(filled.error());
  }
  return menu;
}

}  // namespace

ipc::CommandTable::AtOnce create_default() {
  return [](CommandCall& call) -> ipc::CallReply {
    auto menu = default_menu(call.webview().app_handle().manager());
    // On failure nothing has entered the resource table yet; only a finished bar gets an entry
    // there.
    if (!menu) return ipc::failure(menu.error());
    return ipc::success(pair_reference(call.webview(), *menu));
  };
}

}  // namespace veloro::plugins::menu
