#pragma once
// What pages send to describe menu objects, read into plain records before
// anything is built: item entries (an existing object, or one of the five
// item forms, tried in that order), the options of `new`, icons, predefined
// items and About metadata. Images and channels are only read here: images
// are looked up and channels made once the object is built.
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/state/resource_table.hpp"
#include "core/window/window.hpp"
#include "plugins/image/image.hpp"
#include "runtime/menu/menu_types.hpp"

namespace veloro::plugins::menu {

using Json = nlohmann::json;
template <class T>
using Read = std::expected<T, std::string>;
namespace layer = runtime::menu;

// A named icon, or an image argument still to be resolved.
using IconArgument = std::variant<layer::NativeIcon, image::ImageArgument>;

struct AboutArgument {
  layer::AboutMetadata metadata;  // without its icon
  std::optional<image::ImageArgument> icon;
};

struct PredefinedArgument {
  layer::Predefined item = layer::Predefined::Separator;
  std::optional<AboutArgument> about;
};

struct ItemPayload {
  enum class Form { Existing, Predefined, Check, Submenu, Icon, Item } form = Form::Item;
  // Existing
  ResourceId rid = 0;
  layer::Kind kind = layer::Kind::MenuItem;
  // The item forms
  std::optional<std::string> id;
  std::string text;
  std::optional<std::string> predefined_text;
  bool enabled = true;
  bool checked = false;
  std::optional<std::string> accelerator;
  std::optional<uint32_t> handler;  // the page callback of its channel
  std::optional<IconArgument> icon;
  PredefinedArgument predefined;
  std::vector<ItemPayload> items;
};

struct NewOptions {
  std::optional<std::string> id;
  std::optional<std::string> text;
  std::optional<bool> enabled;
  std::optional<bool> checked;
  std::optional<std::string> accelerator;
  std::optional<PredefinedArgument> item;
  std::optional<IconArgument> icon;
  std::vector<ItemPayload> items;
};

Read<layer::Kind> read_kind(const Json& value);
Read<IconArgument> read_icon(const Json& value);
Read<PredefinedArgument> read_predefined(const Json& value);
// A list of item entries.
Read<std::vector<ItemPayload>> read_items(const Json& value);
Read<NewOptions> read_new_options(const Json& value);

}  // namespace veloro::plugins::menu
