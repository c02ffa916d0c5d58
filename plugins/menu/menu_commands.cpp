/*
 * Answers the page's menu commands. Some build objects and fill containers through add_entries and
 * build_new, which also enter handlers in the channel map; others find an object by `rid` and read
 * it, change it, show it or set it as a menu of the application or a window. Arguments are read
 * one after another and the first failure becomes the reply, so the order of the reads decides
 * which error the page sees. Objects go back to the page as references made for the calling
 * webview.
 */
#include "plugins/menu/menu_commands.hpp"

#include "plugins/menu/menu_command.hpp"
#include "plugins/window/window_command.hpp"
#include "plugins/window/window_values.hpp"

namespace veloro::plugins::menu {

namespace {

using ipc::CallReply;
using ipc::failure;
using ipc::success;
using layer::Kind;

// This function and the three after it say which kinds have a property; on_object refuses the rest
// with "unexpected menu item kind".
bool has_text(Kind kind) { return kind != Kind::Menu; }
// Menus and predefined items are left out, so asking for their enabled state is an error and not a
// false.
bool has_enabled(Kind kind) {
  return kind == Kind::MenuItem || kind == Kind::Submenu || kind == Kind::Check || kind == Kind::Icon;
}
bool has_accelerator(Kind kind) { return kind == Kind::MenuItem || kind == Kind::Check || kind == Kind::Icon; }
bool has_icon(Kind kind) { return kind == Kind::Icon || kind == Kind::Submenu; }

// A command on the object under `rid` and `kind`, for kinds `supported` accepts.
template <class Op>
CallReply on_object(CommandCall& call, bool (*supported)(Kind), Op op) {
  auto node = target(call);
  if (!node) return failure(node.error());
  // The node's own kind is tested, not the `kind` argument. A null `supported` lets each kind
  // through.
  if (supported && !supported((*node)->kind())) return failure(unexpected_kind());
  return op(*node);
}

// The menu or submenu under `rid` and `kind`.
Result<MenuPtr> container(const CommandCall& call) {
  auto node = target(call);
  if (!node) return std::unexpected(node.error());
  if (!(*node)->is_container()) return std::unexpected(unexpected_kind());
  return node;
}

// The arguments and the channel map are read before anything is built, so a bad argument leaves no
// half-made menu behind.
CallReply create(CommandCall& call) {
  auto kind = kind_argument(call);
  if (!kind) return failure(kind.error());
  auto options = args::optional<NewOptions>(call, "options", read_new_options);
  if (!options) return failure(options.error());
  // The handler is required here, while an entry inside a list may come without one.
  auto handler = args::required<ipc::Channel>(
      call, "handler", [&](const nlohmann::json& v) { return ipc::Channel::from_argument(call.webview(), v); });
  if (!handler) return failure(handler.error());
  auto map = channels(call);
  if (!map) return failure(map.error());
  NewOptions given = options->value_or(NewOptions{});
  // The options reader sees only the options and not the kind, so this rule can be checked only
  // once both have been read.
  if (*kind == Kind::Predefined && !given.item) {
    return failure(Error::invalid_args(call.command(), "options", "missing field `item`"));
  }
  // The context only borrows the webview and the channel map, so it must not outlive this call.
  BuildContext context{call.webview(), *map};
  auto node = build_new(*kind, given, context);
  if (!node) return failure(node.error());
  // Stored only after the build succeeded. Since insert replaces an earlier entry, this handler
  // wins over that of a nested entry with the same id.
  map->get().insert((*node)->id(), std::move(*handler));
  return success(pair_reference(call.webview(), *node));
}

// `append`, `prepend` and `insert`: entries added at the end, at the front or at `position`.
CallReply add(CommandCall& call, std::optional<size_t> position, bool positioned) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto entries = args::required<std::vector<ItemPayload>>(call, "items", read_items);
  if (!entries) return failure(entries.error());
  // `insert` takes the position from the call; `append` comes with none and `prepend` with 0.
  if (positioned) {
    auto at = args::required<uint64_t>(call, "position");
    if (!at) return failure(at.error());
    position = static_cast<size_t>(*at);
  }
  auto map = channels(call);
  if (!map) return failure(map.error());
  // The position moves along with the entries, so prepending A and B to a menu that holds C gives
  // A, B, C.
  auto added = add_entries(*menu, *entries, position, BuildContext{call.webview(), *map});
  if (!added) return failure(added.error());
  return success(nullptr);
}

// A two-element [rid, kind] array naming an object.
Result<MenuPtr> item_argument(const CommandCall& call) {
  auto item = args::required<std::pair<uint32_t, Kind>>(
      call, "item", [](const nlohmann::json& v) -> std::expected<std::pair<uint32_t, Kind>, std::string> {
        // The size is checked first because v[0] and v[1] must exist below: [7] is refused here,
        // before either is read.
        if (!v.is_array() || v.size() != 2) return std::unexpected(config::json::invalid_type(v, "a tuple of size 2"));
        auto rid = args::read_u32(v[0]);
        if (!rid) return std::unexpected(rid.error());
        auto kind = read_kind(v[1]);
        if (!kind) return std::unexpected(kind.error());
        return std::pair{*rid, *kind};
      });
  if (!item) return std::unexpected(item.error());
  return look_up(call.webview(), item->first, item->second);
}

CallReply remove(CommandCall& call) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto item = item_argument(call);
  if (!item) return failure(item.error());
  // A refusal by the container is an error here, whereas remove_at and get answer null when they
  // come up empty.
  if (auto removed = (*menu)->remove(*item); !removed) return failure(Error::menu(removed.error()));
  return success(nullptr);
}

CallReply remove_at(CommandCall& call) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto position = args::required<uint64_t>(call, "position");
  if (!position) return failure(position.error());
  auto removed = (*menu)->remove_at(static_cast<size_t>(*position));
  if (!removed) return success(nullptr);
  return success(triple_reference(call.webview(), removed));
}

CallReply items(CommandCall& call) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto list = nlohmann::json::array();
  for (const auto& item : (*menu)->items()) list.push_back(triple_reference(call.webview(), item));
  return success(std::move(list));
}

CallReply get(CommandCall& call) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto id = args::required<std::string>(call, "id");
  if (!id) return failure(id.error());
  auto found = (*menu)->find(*id);
  if (!found) return success(nullptr);
  return success(triple_reference(call.webview(), found));
}

// The window named by `window`, or the caller's.
Result<Window> window_argument(const CommandCall& call) { return window::target_window(call, "window"); }

CallReply popup(CommandCall& call) {
  auto menu = container(call);
  if (!menu) return failure(menu.error());
  auto window = window_argument(call);
  if (!window) return failure(window.error());
  auto at = args::optional<runtime::Position>(call, "at", window::read_position);
  if (!at) return failure(at.error());
  auto gtk_window = window->dispatcher().gtk_window();
  // Without a GTK window there is nothing to attach the menu to, so this is reported as a missing
  // window.
  if (!gtk_window) return failure(Error::window_not_found());
  // Stays empty when the page sent no `at`, which leaves the placing to the menu layer.
  std::optional<std::pair<double, double>> point;
  if (*at) {
    // Uses the scale factor of this very window: at factor 2, a physical position of 200, 100
    // becomes the logical point 100, 50.
    auto logical = runtime::to_logical(**at, gtk_widget_get_scale_factor(GTK_WIDGET(gtk_window->get())));
    point = std::pair{logical.x, logical.y};
  }
  (*menu)->popup(gtk_window->get(), point);
  return success(nullptr);
}

// Null tells the page that no menu was set before.
nlohmann::json previous_reference(const CommandCall& call, const MenuPtr& previous) {
  return previous ? pair_reference(call.webview(), previous) : nlohmann::json(nullptr);
}

CallReply set_as_app_menu(CommandCall& call) {
  // The kind is fixed, so the call's `kind` argument is not read.
  auto menu = target(call, Kind::Menu);
  if (!menu) return failure(menu.error());
  // Two layers again: the result may hold an error, and the pointer inside a good result may still
  // be null.
  auto previous = set_app_menu(call.webview().app_handle(), *menu);
  if (!previous) return failure(previous.error());
  return success(previous_reference(call, *previous));
}

CallReply set_as_window_menu(CommandCall& call) {
  auto menu = target(call, Kind::Menu);
  if (!menu) return failure(menu.error());
  // Both lookups come before the change, so a wrong window leaves the current menu in place.
  auto window = window_argument(call);
  if (!window) return failure(window.error());
  auto previous = set_window_menu(*window, *menu);
  if (!previous) return failure(previous.error());
  return success(previous_reference(call, *previous));
}

CallReply text(CommandCall& call) {
  return on_object(call, has_text, [](const MenuPtr& node) { return success(node->text()); });
}

CallReply set_text(CommandCall& call) {
  // The value is read before the object is looked up, so a missing `text` is reported ahead of a
  // bad `rid` or an unsuitable kind.
  auto value = args::required<std::string>(call, "text");
  if (!value) return failure(value.error());
  return on_object(call, has_text, [&](const MenuPtr& node) {
    node->set_text(*value);
    return success(nullptr);
  });
}

CallReply is_enabled(CommandCall& call) {
  return on_object(call, has_enabled, [](const MenuPtr& node) { return success(node->enabled()); });
}

CallReply set_enabled(CommandCall& call) {
  auto value = args::required<bool>(call, "enabled");
  if (!value) return failure(value.error());
  return on_object(call, has_enabled, [&](const MenuPtr& node) {
    node->set_enabled(*value);
    return success(nullptr);
  });
}

CallReply set_accelerator(CommandCall& call) {
  // The argument may be absent, and then the item loses its accelerator.
  auto value = args::optional<std::string>(call, "accelerator");
  if (!value) return failure(value.error());
  return on_object(call, has_accelerator, [&](const MenuPtr& node) {
    // A string that is no accelerator takes the old one away.
    node->set_accelerator(*value ? layer::parse_accelerator(**value) : std::nullopt);
    return success(nullptr);
  });
}

CallReply is_checked(CommandCall& call) {
  // Looked up as a check item, whatever `kind` the call carries, so no `supported` function is
  // needed.
  auto node = target(call, Kind::Check);
  if (!node) return failure(node.error());
  return success((*node)->checked());
}

CallReply set_checked(CommandCall& call) {
  auto node = target(call, Kind::Check);
  if (!node) return failure(node.error());
  // Read after the lookup, the reverse of set_text: with both wrong, the page sees the lookup
  // error.
  auto value = args::required<bool>(call, "checked");
  if (!value) return failure(value.error());
  (*node)->set_checked(*value);
  return success(nullptr);
}

CallReply set_icon(CommandCall& call) {
  auto icon = args::optional<IconArgument>(call, "icon", read_icon);
  if (!icon) return failure(icon.error());
  // The argument's form is read first, but the image is resolved only after the kind check, so an
  // unsuitable kind is reported before an unusable image.
  return on_object(call, has_icon, [&](const MenuPtr& node) {
    std::optional<layer::MenuIcon> shown;
    if (*icon) {
      auto resolved = resolve_icon(**icon, call.webview());
      if (!resolved) return failure(resolved.error());
      shown = std::move(*resolved);
    }
    // Reached only when the icon resolved or none was sent; a refused image leaves the node as it
    // was.
    node->set_icon(std::move(shown));
    return success(nullptr);
  });
}

// macOS application-menu roles: the menu is looked up, nothing changes here.
CallReply macos_only(CommandCall& call) {
  // The lookup is kept so that a bad `rid` still gives an error.
  auto node = target(call, Kind::Submenu);
  if (!node) return failure(node.error());
  return success(nullptr);
}

}  // namespace

ipc::CommandTable menu_commands() {
  ipc::CommandTable t;
  t.at_once("new", create);
  // create_default() is called once, here, and what it returns is registered; the other entries
  // name their handler directly.
  t.at_once("create_default", create_default());
  // `add` takes more than the call, so small lambdas fix its position arguments for the three
  // adding commands.
  t.at_once("append", [](CommandCall& call) { return add(call, std::nullopt, false); });
  t.at_once("prepend", [](CommandCall& call) { return add(call, size_t{0}, false); });
  t.at_once("insert", [](CommandCall& call) { return add(call, std::nullopt, true); });
  t.at_once("remove", remove);
  t.at_once("remove_at", remove_at);
  t.at_once("items", items);
  t.at_once("get", get);
  t.at_once("popup", popup);
  t.at_once("set_as_app_menu", set_as_app_menu);
  t.at_once("set_as_window_menu", set_as_window_menu);
  t.at_once("text", text);
  t.at_once("set_text", set_text);
  t.at_once("is_enabled", is_enabled);
  t.at_once("set_enabled", set_enabled);
  t.at_once("set_accelerator", set_accelerator);
  t.at_once("is_checked", is_checked);
  t.at_once("set_checked", set_checked);
  t.at_once("set_icon", set_icon);
  t.at_once("set_as_windows_menu_for_nsapp", macos_only);
  t.at_once("set_as_help_menu_for_nsapp", macos_only);
  return t;
}

}  // namespace veloro::plugins::menu
