/*
 * Turns optional size limits into the whole-window limits GTK expects. The scale and decorations
 * are read at each call, so a later change to either takes effect only when the hints are applied
 * again.
 */
#include "runtime/window/geometry_hints.hpp"

#include <algorithm>
#include <climits>
#include <cmath>

namespace veloro::runtime {

namespace {

int logical_side(const std::optional<PixelUnit>& side, int scale, int missing, int decoration) {
  // A missing side gets no decoration added, so INT_MAX cannot overflow.
  if (!side) return missing;
  // A logical 500.4 with a decoration of 52 gives 552. The sum is made in double and clamped
  // before the cast, which would be undefined out of range.
  double value = std::round(to_logical(*side, scale)) + decoration;
  return static_cast<int>(std::clamp<double>(value, INT_MIN, INT_MAX));
}

}  // namespace

GeometryHints compute_geometry_hints(const SizeConstraints& c, int scale, DecorationExtent decorations) {
  GeometryHints hints;
  hints.geometry.min_width = logical_side(c.min_width, scale, INT_MIN, decorations.width);
  hints.geometry.min_height = logical_side(c.min_height, scale, INT_MIN, decorations.height);
  hints.geometry.max_width = logical_side(c.max_width, scale, INT_MAX, decorations.width);
  hints.geometry.max_height = logical_side(c.max_height, scale, INT_MAX, decorations.height);
  unsigned flags = 0;
  // One flag covers both sides, so a side not given must carry its extreme value to stay
  // unlimited.
  if (c.min_width || c.min_height) flags |= GDK_HINT_MIN_SIZE;
  if (c.max_width || c.max_height) flags |= GDK_HINT_MAX_SIZE;
  hints.flags = GdkWindowHints(flags);
  return hints;
}

void apply_geometry_hints(GtkWindow* window, const SizeConstraints& constraints) {
  GeometryHints hints = compute_geometry_hints(constraints, gtk_widget_get_scale_factor(GTK_WIDGET(window)),
                                               client_decoration_extent(window));
  gtk_window_set_geometry_hints(window, nullptr, &hints.geometry, hints.flags);
}

}  // namespace veloro::runtime
