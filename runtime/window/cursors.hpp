#pragma once
// Pointer cursors on a window's GDK window. Main thread only.
//
// The name last applied is remembered on the GTK window, because GDK cannot
// tell a named cursor's name back (and a cursor theme may lack the name, in
// which case GDK falls back to the parent's cursor).
#include <gtk/gtk.h>

#include <string>

namespace veloro::runtime {

// Sets the cursor named `name` ("default", "pointer", "e-resize", ...).
void apply_named_cursor(GtkWindow* window, const char* name);
// Sets GDK's blank cursor: the pointer disappears over the window.
void apply_blank_cursor(GtkWindow* window);
// "default", a cursor name, "blank" for the blank cursor, or empty when none was applied.
std::string applied_cursor_name(GtkWindow* window);

}  // namespace veloro::runtime
