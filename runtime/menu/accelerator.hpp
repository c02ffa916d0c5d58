#pragma once
// Accelerator strings ("CmdOrCtrl+Shift+S") as GDK key bindings.
//
// The key is what follows the last "+"; the words before it are modifiers
// (Alt/Option, Ctrl/Control, Cmd/Command/Super, Shift, and the CmdOrCtrl
// family, which is Control here). Case and blanks around words do not
// matter. Keys are the W3C UI Events code names (KeyA, Digit0, ArrowUp, F24,
// ...) and a few short forms (A, 0, "=", Up, Esc, Num0, VolumeUp, ...).
#include <gdk/gdk.h>

#include <optional>
#include <string_view>

namespace veloro::runtime::menu {

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
  bool operator==(const Accelerator&) const = default;
};

// Nothing for a string that names an unknown key or modifier, has an empty
// modifier, or is empty: callers then leave the item without an accelerator.
std::optional<Accelerator> parse_accelerator(std::string_view text);

}  // namespace veloro::runtime::menu
