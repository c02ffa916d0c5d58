/*
 * Turns the page's menu descriptions into menu nodes. build_new makes the object that a command
 * asks for, and add_entries fills a container by calling build_entry for each entry. build_entry
 * calls add_entries again for a submenu, so nested menus are built depth first. Icons and about
 * data are resolved before their node is created, and the first error ends the build; entries
 * inserted before it stay in their container.
 */
#include "plugins/menu/menu_build.hpp"

namespace veloro::plugins::menu {

namespace {

std::optional<layer::Accelerator> accelerator_of(const std::optional<std::string>& text) {
  return text ? layer::parse_accelerator(*text) : std::nullopt;
}

// Two kinds of failure come out of here: resolve refuses the form or the id, and as_icon refuses
// the pixels.
Result<runtime::Icon> image_icon(const image::ImageArgument& argument, const Webview& webview) {
  auto image = image::resolve(argument, webview);
  if (!image) return std::unexpected(image.error());
  return image::as_icon(**image);
}

// No icon is a success with an empty optional, so callers can tell it from an icon that was
// refused.
Result<std::optional<layer::MenuIcon>> optional_icon(const std::optional<IconArgument>& icon, const Webview& webview) {
  if (!icon) return std::optional<layer::MenuIcon>();
  auto resolved = resolve_icon(*icon, webview);
  if (!resolved) return std::unexpected(resolved.error());
  return std::optional<layer::MenuIcon>(std::move(*resolved));
}

Result<std::optional<layer::AboutMetadata>> about_of(const PredefinedArgument& predefined, const Webview& webview) {
  if (!predefined.about) return std::optional<layer::AboutMetadata>();
  // A copy, because the argument is const and the icon can be filled in only after its lookup.
  layer::AboutMetadata metadata = predefined.about->metadata;
  if (predefined.about->icon) {
    auto icon = image_icon(*predefined.about->icon, webview);
    if (!icon) return std::unexpected(icon.error());
    metadata.icon = std::move(*icon);
  }
  return std::optional<layer::AboutMetadata>(std::move(metadata));
}

Result<MenuPtr> build_entry(const ItemPayload& entry, const BuildContext& context) {
  using Form = ItemPayload::Form;
  // An existing object is returned as it is: the entry's text, handler and other settings are not
  // applied to it.
  if (entry.form == Form::Existing) return look_up(context.webview, entry.rid, entry.kind);

  layer::ItemOptions init;
  init.id = entry.id;
  init.text = entry.text;
  init.enabled = entry.enabled;
  init.accelerator = accelerator_of(entry.accelerator);
  switch (entry.form) {
    case Form::Predefined: {
      init.kind = layer::Kind::Predefined;
      // The predefined form carries its text in a field of its own, which replaces the text set
      // above.
      init.text = entry.predefined_text.value_or("");
      init.predefined = entry.predefined.item;
      auto about = about_of(entry.predefined, context.webview);
      if (!about) return std::unexpected(about.error());
      init.about = std::move(*about);
      break;
    }
    case Form::Check:
      init.kind = layer::Kind::Check;
      init.checked = entry.checked;
      break;
    // The two forms differ here only in kind; a submenu's children have to wait until its node
    // exists.
    case Form::Submenu:
    case Form::Icon: {
      init.kind = entry.form == Form::Submenu ? layer::Kind::Submenu : layer::Kind::Icon;
      auto icon = optional_icon(entry.icon, context.webview);
      if (!icon) return std::unexpected(icon.error());
      init.icon = std::move(*icon);
      break;
    }
    // Forms without a case of their own become plain menu items.
    default:
      init.kind = layer::Kind::MenuItem;
      break;
  }
  MenuPtr node = layer::MenuNode::create(std::move(init));
  if (entry.form == Form::Submenu) {
    // The children go in before the submenu itself is inserted in its parent, so a child that
    // fails keeps a half-filled submenu out of the parent.
    if (auto added = add_entries(node, entry.items, std::nullopt, context); !added) {
      return std::unexpected(added.error());
    }
  }
  // The id is taken from the finished node, not from the entry, so that the channel is stored
  // under the id the node really has.
  if (entry.handler) register_handler(context, node->id(), *entry.handler);
  return node;
}

}  // namespace

Result<layer::MenuIcon> resolve_icon(const IconArgument& icon, const Webview& webview) {
  // A named icon needs no lookup and cannot fail.
  if (const auto* named = std::get_if<layer::NativeIcon>(&icon)) return layer::MenuIcon(*named);
  auto pixels = image_icon(std::get<image::ImageArgument>(icon), webview);
  if (!pixels) return std::unexpected(pixels.error());
  return layer::MenuIcon(std::move(*pixels));
}

void register_handler(const BuildContext& context, const std::string& id, uint32_t callback) {
  context.channels.insert(id, ipc::Channel::for_webview(context.webview, callback));
}

Result<void> add_entries(const MenuPtr& container, const std::vector<ItemPayload>& entries,
                         std::optional<size_t> position, const BuildContext& context) {
  for (const auto& entry : entries) {
    auto item = build_entry(entry, context);
    if (!item) return std::unexpected(item.error());
    if (auto added = container->insert(*item, position); !added) {
      // The wording decides the error's type: this one message gives the same error as
      // unexpected_kind(), and other messages become menu errors. Changing the text in the menu
      // layer would change the type here.
      return std::unexpected(added.error() == "unexpected menu item kind" ? Error::anyhow(added.error())
                                                                          : Error::menu(added.error()));
    }
    // With position 2, three entries go to 2, 3 and 4. Without this step each would push the one
    // before it back, and the list would end up reversed.
    if (position) ++*position;
  }
  return {};
}

// Registers no handler for the new node itself, which is left to the caller; handlers of nested
// entries are registered on the way through add_entries. Missing options give an empty text, an
// enabled item and no check mark.
Result<MenuPtr> build_new(layer::Kind kind, const NewOptions& options, const BuildContext& context) {
  layer::ItemOptions init;
  init.kind = kind;
  init.id = options.id;
  init.text = options.text.value_or("");
  init.enabled = options.enabled.value_or(true);
  init.checked = options.checked.value_or(false);
  init.accelerator = accelerator_of(options.accelerator);
  // For other kinds the icon option is not even resolved, so a bad image there causes no error.
  if (kind == layer::Kind::Icon || kind == layer::Kind::Submenu) {
    auto icon = optional_icon(options.icon, context.webview);
    if (!icon) return std::unexpected(icon.error());
    init.icon = std::move(*icon);
  }
  if (kind == layer::Kind::Predefined) {
    // The `new` command refuses a predefined item without `item` before calling this, so the
    // default matters only to other callers.
    PredefinedArgument predefined = options.item.value_or(PredefinedArgument{});
    init.predefined = predefined.item;
    auto about = about_of(predefined, context.webview);
    if (!about) return std::unexpected(about.error());
    init.about = std::move(*about);
  }
  MenuPtr node = layer::MenuNode::create(std::move(init));
  if (node->is_container()) {
    if (auto added = add_entries(node, options.items, std::nullopt, context); !added) {
      return std::unexpected(added.error());
    }
  }
  return node;
}

}  // namespace veloro::plugins::menu
