#pragma once
// Menu objects in a webview's resource table, and the references the page
// holds to them: [rid, id] pairs and [rid, id, kind] triples.
#include <nlohmann/json.hpp>

#include <memory>

#include "core/error.hpp"
#include "core/state/resource_table.hpp"
#include "core/window/window.hpp"
#include "core/window/window_menu.hpp"
#include "runtime/menu/menu_node.hpp"

namespace veloro::plugins::menu {

namespace layer = runtime::menu;

class MenuResource final : public Resource {
 public:
  explicit MenuResource(MenuPtr node) : node_(std::move(node)) {}
  const MenuPtr& node() const { return node_; }
  std::string name() const override { return std::string(layer::kind_name(node_->kind())); }

 private:
  MenuPtr node_;
};

// The object under `rid` when it is a menu object of `kind`; otherwise
// "The resource id … is invalid.".
Result<MenuPtr> look_up(const Webview& webview, ResourceId rid, layer::Kind kind);

// Adds a new entry for the object (a second entry for an object already
// handed out is a second id for the same object).
ResourceId add_menu(const Webview& webview, const MenuPtr& node);
nlohmann::json pair_reference(const Webview& webview, const MenuPtr& node);
nlohmann::json triple_reference(const Webview& webview, const MenuPtr& node);

}  // namespace veloro::plugins::menu
