/*
 * Turns GDK's monitors into Monitor values, scaling logical geometry to physical pixels. The
 * queries find a GdkMonitor by list position, window, primary role or point, and those that answer
 * with a Monitor convert it through to_monitor. A null display or no match gives an empty result.
 */
#include "runtime/desktop/monitors.hpp"

#include <algorithm>

namespace veloro::runtime {

namespace {

// Negative extents become 0 before the unsigned cast, which would otherwise wrap them to a huge
// size. At scale 2, 1920 x 1080 gives 3840 x 2160.
PhysicalSize scaled_size(const GdkRectangle& r, int scale) {
  return {static_cast<uint32_t>(std::max(0, r.width)) * static_cast<uint32_t>(scale),
          static_cast<uint32_t>(std::max(0, r.height)) * static_cast<uint32_t>(scale)};
}

// Positions stay signed: a monitor left of the origin at x = -1920 with scale 2 lands at -3840.
PhysicalPosition scaled_position(const GdkRectangle& r, int scale) { return {r.x * scale, r.y * scale}; }

bool same_geometry(GdkMonitor* a, GdkMonitor* b) {
  GdkRectangle ra{}, rb{};
  gdk_monitor_get_geometry(a, &ra);
  gdk_monitor_get_geometry(b, &rb);
  return gdk_rectangle_equal(&ra, &rb);
}

}  // namespace

Monitor to_monitor(GdkMonitor* monitor) {
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry{}, work_area{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work_area);
  Monitor result;
  // The model may be null; the name then stays empty.
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.size = scaled_size(geometry, scale);
  result.position = scaled_position(geometry, scale);
  result.work_area_size = scaled_size(work_area, scale);
  result.work_area_position = scaled_position(work_area, scale);
  result.scale_factor = scale;
  return result;
}

std::vector<Monitor> display_monitors(GdkDisplay* display) {
  std::vector<Monitor> result;
  if (!display) return result;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) result.push_back(to_monitor(monitor));
  }
  return result;
}

std::optional<Monitor> monitor_of_window(GdkDisplay* display, GdkWindow* window) {
  if (!display || !window) return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
  if (!monitor) return std::nullopt;
  return to_monitor(monitor);
}

std::optional<Monitor> primary_monitor(GdkDisplay* display) {
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor) return std::nullopt;
  return to_monitor(monitor);
}

std::optional<Monitor> monitor_at_point(GdkDisplay* display, int x, int y) {
  GdkMonitor* found = display ? gdk_display_get_monitor_at_point(display, x, y) : nullptr;
  if (!found) return std::nullopt;
  // Answer the display's own entry for that area.
  int count = gdk_display_get_n_monitors(display);
  // Entries are matched by rectangle, not by pointer, so among mirrored monitors of equal geometry
  // the first in GDK order is returned.
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor && same_geometry(monitor, found)) return to_monitor(monitor);
  }
  return std::nullopt;
}

std::optional<size_t> primary_monitor_index(GdkDisplay* display) {
  GdkMonitor* primary = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!primary) return std::nullopt;
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    // Compared by pointer, so the index is the primary's own even when another monitor has the
    // same geometry.
    if (gdk_display_get_monitor(display, i) == primary) return static_cast<size_t>(i);
  }
  return std::nullopt;
}

}  // namespace veloro::runtime
