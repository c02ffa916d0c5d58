#pragma once
// Monitor queries on the GDK display. Main thread only.
//
// GDK reports monitor geometry in logical pixels; a Monitor holds physical
// pixels (geometry x the monitor's integer scale factor).
#include <gdk/gdk.h>

#include <optional>
#include <vector>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

Monitor to_monitor(GdkMonitor* monitor);
// Every monitor of the display, in GDK order.
std::vector<Monitor> display_monitors(GdkDisplay* display);
std::optional<Monitor> monitor_of_window(GdkDisplay* display, GdkWindow* window);
std::optional<Monitor> primary_monitor(GdkDisplay* display);
// The monitor at (or nearest to) the point, in GDK coordinates.
std::optional<Monitor> monitor_at_point(GdkDisplay* display, int x, int y);
// The index of the primary monitor among the display's monitors.
std::optional<size_t> primary_monitor_index(GdkDisplay* display);

}  // namespace veloro::runtime
