#pragma once
// The menu layer's vocabulary: object kinds, predefined items, About
// metadata, icons and the layer's own failure messages.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/menu/accelerator.hpp"

namespace veloro::runtime::menu {

// The six kinds of menu object, named in JSON by these words.
enum class Kind { Menu, MenuItem, Predefined, Submenu, Check, Icon };
std::string_view kind_name(Kind kind);
std::optional<Kind> kind_from_name(std::string_view name);

// Standard items with behaviour of their own.
enum class Predefined {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  Fullscreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
  BringAllToFront,
};
std::string_view predefined_name(Predefined item);
std::optional<Predefined> predefined_from_name(std::string_view name);
// "&Copy", "Select &All", ...; empty for the separator.
std::string_view default_label(Predefined item);
// Ctrl+C for Copy, ...; nothing for items without one.
std::optional<Accelerator> default_accelerator(Predefined item);
// Every name, in declaration order, for messages.
const std::vector<std::string_view>& predefined_names();

struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<Icon> icon;  // checked by the caller
};

// A desktop-neutral icon name ("Add", "Home", ...), shown through the icon
// theme when it has a counterpart there.
struct NativeIcon {
  std::string name;
};
// An item icon: a named one, or RGBA pixels the caller has checked.
using MenuIcon = std::variant<NativeIcon, Icon>;
// Whether `name` is one of the known icon names.
bool is_native_icon_name(std::string_view name);

// The layer's failures; callers add "menu error: ".
inline constexpr const char* kNotAChild = "This menu item is not a child of this `Menu` or `Submenu`";
inline constexpr const char* kNotInitialized = "This menu has not been initialized for this gtk window`";
inline constexpr const char* kAlreadyInitialized = "This menu has already been initialized for this gtk window`";

template <class T>
using MenuResult = std::expected<T, std::string>;

// What a new object starts with.
struct ItemOptions {
  Kind kind = Kind::MenuItem;
  std::optional<std::string> id;  // generated when absent (always for predefined items)
  std::string text;
  bool enabled = true;
  bool checked = false;
  std::optional<Accelerator> accelerator;
  std::optional<MenuIcon> icon;
  Predefined predefined = Predefined::Separator;
  std::optional<AboutMetadata> about;
};

}  // namespace veloro::runtime::menu
