#pragma once
// A window's background colour. Main thread only.
//
// The colour is kept on the GTK window itself (data key "background_color")
// so that the "draw" handler of a transparent window and the webview layer
// can read it back. Opaque windows get it through a CSS rule; transparent
// windows paint it themselves, because their RGBA visual shows whatever the
// background is cleared to.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "runtime/geometry.hpp"

namespace veloro::runtime {

// Stores the colour (or clears it) and replaces the window's CSS rule.
void apply_background_color(GtkWindow* window, std::optional<Rgba> color);
// The colour stored on the window, if any.
std::optional<Rgba> stored_background_color(GtkWindow* window);
// The CSS rule for `color`: `window { background-color: rgba(R,G,B,A); }`
// with A = alpha / 255, written without regard to the locale. Pure.
std::string background_css(Rgba color);
// Clears the child's allocation (or the window's) to the stored colour,
// transparent black when none. For the "draw" signal of transparent windows.
void paint_transparent_background(GtkWidget* window, cairo_t* cr);

}  // namespace veloro::runtime
