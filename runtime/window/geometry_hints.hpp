#pragma once
// Size constraints as GTK geometry hints. Main thread only.
#include <gtk/gtk.h>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

// The hints for `constraints` at `scale`: minimum-size when any minimum is
// given, maximum-size when any maximum is; a missing side is the smallest
// (minimum) or largest (maximum) signed 32-bit value. Pure.
struct GeometryHints {
  GdkGeometry geometry{};
  GdkWindowHints flags = GdkWindowHints(0);
};
GeometryHints compute_geometry_hints(const SizeConstraints& constraints, int scale);

// Converts with the widget's scale factor and applies the hints.
void apply_geometry_hints(GtkWindow* window, const SizeConstraints& constraints);

}  // namespace veloro::runtime
