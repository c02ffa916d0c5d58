#pragma once
// What the core asks of a new native window. Absent values take the window
// layer's defaults (an 800 x 600 window the window manager places).
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

struct WindowAttributes {
  std::string title;
  std::optional<Size> inner_size;
  SizeConstraints constraints;
  std::optional<Position> position;
  bool center = false;
  std::optional<Size> prevent_overflow;  // the margin
  bool resizable = true;
  bool closable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool maximized = false;
  bool fullscreen = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool focused = true;
  bool focusable = true;
  bool transparent = false;
  std::optional<Icon> icon;
  std::optional<Rgba> background_color;
  bool skip_taskbar = false;
  GtkWindow* parent = nullptr;  // made transient for it; borrowed
  std::optional<Theme> theme;
};

}  // namespace veloro::runtime
