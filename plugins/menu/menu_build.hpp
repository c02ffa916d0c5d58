#pragma once
// Menu objects made from what the page sent: items created (or looked up)
// entry by entry in list order, images resolved in the calling webview's
// table, accelerators parsed (a string that is no accelerator leaves the
// item without one), handlers entered into the channel map once their item
// exists. Main thread.
#include <optional>
#include <vector>

#include "core/error.hpp"
#include "core/window/window.hpp"
#include "plugins/menu/menu_channels.hpp"
#include "plugins/menu/menu_payloads.hpp"
#include "plugins/menu/menu_resource.hpp"

namespace veloro::plugins::menu {

struct BuildContext {
  const Webview& webview;
  MenuChannels& channels;
};

Result<MenuPtr> build_new(layer::Kind kind, const NewOptions& options, const BuildContext& context);

// Adds the entries to a menu or submenu at the end, or from `position` on
// (each entry after the one before it).
Result<void> add_entries(const MenuPtr& container, const std::vector<ItemPayload>& entries,
                         std::optional<size_t> position, const BuildContext& context);

// An icon as the menu layer shows it: a named icon, or an image that is
// usable as one ("invalid icon: …" otherwise).
Result<layer::MenuIcon> resolve_icon(const IconArgument& icon, const Webview& webview);

// The channel of page callback `callback` hears the activations of `id`.
void register_handler(const BuildContext& context, const std::string& id, uint32_t callback);

}  // namespace veloro::plugins::menu
