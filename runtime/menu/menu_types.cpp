/*
 * Maps menu kinds, predefined items and native icon names to and from their strings, and supplies
 * the default label and key of each predefined item. Enum values serve directly as table indexes,
 * so the order of entries is the mapping itself. Lookups by name are linear and case-sensitive,
 * and an unknown name gives an empty optional or false.
 */
#include "runtime/menu/menu_types.hpp"

#include <gdk/gdkkeysyms.h>

#include <algorithm>
#include <array>

namespace veloro::runtime::menu {

namespace {

// The position is the enum value: "Check" stands at index 4, so kind_from_name("Check") returns
// the Kind with value 4. Reordering either side alone would silently swap kinds.
constexpr std::array<std::string_view, 6> kKindNames = {"Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon"};

// Labels use the "&" notation that gtk_mnemonic_label reads: "Cu&t" comes out as "Cu_t". An empty
// accelerator means the item has no default key.
struct PredefinedInfo {
  std::string_view name;
  std::string_view label;
  std::optional<Accelerator> accelerator;
};

Accelerator ctrl(guint key) { return {key, GDK_CONTROL_MASK}; }

// Built on the first call, which C++ makes thread-safe, and never changed afterwards. Entries must
// stay in the order of the Predefined enumerators, because callers index by enum value.
const std::array<PredefinedInfo, 18>& predefined_table() {
  static const std::array<PredefinedInfo, 18> table = {{
      {"Separator", "", std::nullopt},
      {"Copy", "&Copy", ctrl(GDK_KEY_c)},
      {"Cut", "Cu&t", ctrl(GDK_KEY_x)},
      {"Paste", "&Paste", ctrl(GDK_KEY_v)},
      {"SelectAll", "Select &All", ctrl(GDK_KEY_a)},
      {"Undo", "Undo", ctrl(GDK_KEY_z)},
      {"Redo", "Redo", ctrl(GDK_KEY_y)},
      {"Minimize", "&Minimize", ctrl(GDK_KEY_m)},
      {"Maximize", "Ma&ximize", std::nullopt},
      {"Fullscreen", "Toggle Full Screen", std::nullopt},
      {"Hide", "&Hide", ctrl(GDK_KEY_h)},
      {"HideOthers", "Hide Others", Accelerator{GDK_KEY_h, GdkModifierType(GDK_CONTROL_MASK | GDK_MOD1_MASK)}},
      {"ShowAll", "Show All", std::nullopt},
      {"CloseWindow", "C&lose Window", Accelerator{GDK_KEY_F4, GDK_MOD1_MASK}},
      {"Quit", "&Quit", std::nullopt},
      {"About", "&About", std::nullopt},
      {"Services", "Services", std::nullopt},
      {"BringAllToFront", "Bring All to Front", std::nullopt},
  }};
  return table;
}

// The size must equal the number of names. A larger one would still compile but leave empty
// entries, and is_native_icon_name would then accept an empty string. The names are not strictly
// sorted (RefreshFreestanding precedes Refresh), so a binary search would not work here.
constexpr std::array<std::string_view, 56> kNativeIconNames = {
    "Add",
    "Advanced",
    "Bluetooth",
    "Bookmarks",
    "Caution",
    "ColorPanel",
    "ColumnView",
    "Computer",
    "EnterFullScreen",
    "Everyone",
    "ExitFullScreen",
    "FlowView",
    "Folder",
    "FolderBurnable",
    "FolderSmart",
    "FollowLinkFreestanding",
    "FontPanel",
    "GoLeft",
    "GoRight",
    "Home",
    "IChatTheater",
    "IconView",
    "Info",
    "InvalidDataFreestanding",
    "LeftFacingTriangle",
    "ListView",
    "LockLocked",
    "LockUnlocked",
    "MenuMixedState",
    "MenuOnState",
    "MobileMe",
    "MultipleDocuments",
    "Network",
    "Path",
    "PreferencesGeneral",
    "QuickLook",
    "RefreshFreestanding",
    "Refresh",
    "Remove",
    "RevealFreestanding",
    "RightFacingTriangle",
    "Share",
    "Slideshow",
    "SmartBadge",
    "StatusAvailable",
    "StatusNone",
    "StatusPartiallyAvailable",
    "StatusUnavailable",
    "StopProgressFreestanding",
    "StopProgress",
    "TrashEmpty",
    "TrashFull",
    "User",
    "UserAccounts",
    "UserGroup",
    "UserGuest",
};

}  // namespace

// The index is not range-checked, so the argument must be a real enumerator.
std::string_view kind_name(Kind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::optional<Kind> kind_from_name(std::string_view name) {
  auto found = std::find(kKindNames.begin(), kKindNames.end(), name);
  if (found == kKindNames.end()) return std::nullopt;
  return static_cast<Kind>(found - kKindNames.begin());
}

std::string_view predefined_name(Predefined item) { return predefined_table()[static_cast<size_t>(item)].name; }

// The index of the match is the enum value: "Paste" is found at 3. "paste" matches nothing.
std::optional<Predefined> predefined_from_name(std::string_view name) {
  const auto& table = predefined_table();
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].name == name) return static_cast<Predefined>(i);
  }
  return std::nullopt;
}

std::string_view default_label(Predefined item) { return predefined_table()[static_cast<size_t>(item)].label; }

// Copy yields Control+C and CloseWindow Alt+F4, while Quit yields nothing.
std::optional<Accelerator> default_accelerator(Predefined item) {
  return predefined_table()[static_cast<size_t>(item)].accelerator;
}

// Collected once, in table order. The views point at string literals, so they stay valid for the
// life of the program.
const std::vector<std::string_view>& predefined_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const auto& info : predefined_table()) out.push_back(info.name);
    return out;
  }();
  return names;
}

bool is_native_icon_name(std::string_view name) {
  return std::find(kNativeIconNames.begin(), kNativeIconNames.end(), name) != kNativeIconNames.end();
}

}  // namespace veloro::runtime::menu
