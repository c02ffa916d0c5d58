/*
 * Moves menu nodes into and out of a webview's resource table. The reference builders go through
 * `add_menu`, so each call creates another entry, even for the same node.
 */
#include "plugins/menu/menu_resource.hpp"

namespace veloro::plugins::menu {

Result<MenuPtr> look_up(const Webview& webview, ResourceId rid, layer::Kind kind) {
  auto resource = webview.resources().get_any(rid);
  if (!resource) return std::unexpected(resource.error());
  auto menu = std::dynamic_pointer_cast<MenuResource>(*resource);
  // A resource of another type and a menu node of another kind give the same error, so callers can
  // rely on the kind they asked for.
  if (!menu || menu->node()->kind() != kind) return std::unexpected(Error::bad_resource_id(rid));
  return menu->node();
}

ResourceId add_menu(const Webview& webview, const MenuPtr& node) {
  return webview.resources().add(std::make_shared<MenuResource>(node));
}

nlohmann::json pair_reference(const Webview& webview, const MenuPtr& node) {
  return nlohmann::json::array({add_menu(webview, node), node->id()});
}

nlohmann::json triple_reference(const Webview& webview, const MenuPtr& node) {
  return nlohmann::json::array({add_menu(webview, node), node->id(), layer::kind_name(node->kind())});
}

}  // namespace veloro::plugins::menu
