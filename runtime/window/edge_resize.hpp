#pragma once
// Resizing undecorated windows from their edges.
//
// A window without decorations has no frame for the window manager to grab,
// so the layer watches the pointer itself: within a border of 5 x scale
// pixels of an edge it shows a resize cursor, and a press of the primary
// button there starts a resize drag. The webview layer uses the same hit
// test, because a webview that fills the window receives the pointer first.
#include <gdk/gdk.h>

#include <optional>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

// Border width for a window at `scale_factor`.
inline double resize_border(int scale_factor) { return 5.0 * scale_factor; }

// Which edge or corner of the rectangle (left, top, right, bottom) the point
// lies on, given the border width; nothing for the inside. Pure.
std::optional<ResizeDirection> hit_test_edges(double left, double top, double right, double bottom, double x,
                                              double y, double border);

GdkWindowEdge to_gdk_edge(ResizeDirection direction);
// "e-resize", "n-resize", ... for the direction.
const char* resize_cursor_name(ResizeDirection direction);

}  // namespace veloro::runtime
