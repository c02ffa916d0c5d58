#pragma once
// Size constraints as GTK geometry hints. Main thread only.
#include <gtk/gtk.h>

#include "runtime/geometry.hpp"
#include "runtime/window/client_decorations.hpp"

namespace veloro::runtime {

// The hints for `constraints` at `scale`: minimum-size when any minimum is
// given, maximum-size when any maximum is; a missing side is the smallest
// (minimum) or largest (maximum) signed 32-bit value. The hints bound the
// whole window, so `decorations` (a window's own header bar and shadows) is
// added to each given side. Pure.
struct GeometryHints {
  GdkGeometry geometry{};
  GdkWindowHints flags = GdkWindowHints(0);
};
GeometryHints compute_geometry_hints(const SizeConstraints& constraints, int scale,
                                     DecorationExtent decorations = {});

// Converts with the widget's scale factor and applies the hints around the
// window's decorations as they are now.
void apply_geometry_hints(GtkWindow* window, const SizeConstraints& constraints);

}  // namespace veloro::runtime
