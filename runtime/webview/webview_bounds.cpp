// The webview's widget: visibility, focus, and its rectangle in the window.
//
// A webview that fills its window (packed in the window's box) is at (0, 0)
// with its allocated size and cannot be moved; a child webview sits in a
// GtkFixed, whose child position and size request are its bounds. Bounds
// cross the interface in physical pixels.
#include <cmath>

#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

GtkFixed* fixed_parent(GtkWidget* widget) {
  GtkWidget* parent = gtk_widget_get_parent(widget);
  return parent && GTK_IS_FIXED(parent) ? GTK_FIXED(parent) : nullptr;
}

int32_t physical(double logical, int scale) { return static_cast<int32_t>(std::lround(logical * scale)); }

}  // namespace

void NativeWebview::show() {
  if (alive()) gtk_widget_show_all(widget());
}

void NativeWebview::hide() {
  if (alive()) gtk_widget_hide(widget());
}

void NativeWebview::focus() {
  if (alive()) gtk_widget_grab_focus(widget());
}

int NativeWebview::scale_factor() const { return alive() ? gtk_widget_get_scale_factor(widget()) : 1; }

PhysicalPosition NativeWebview::position() const {
  if (!alive()) return {};
  GtkFixed* fixed = fixed_parent(widget());
  if (!fixed) return {0, 0};
  int x = 0, y = 0;
  gtk_container_child_get(GTK_CONTAINER(fixed), widget(), "x", &x, "y", &y, nullptr);
  int scale = scale_factor();
  return {physical(x, scale), physical(y, scale)};
}

PhysicalSize NativeWebview::size() const {
  if (!alive()) return {};
  int width = gtk_widget_get_allocated_width(widget());
  int height = gtk_widget_get_allocated_height(widget());
  if (fixed_parent(widget())) {
    // The size asked for is the child's size even before GTK has laid it out.
    int requested_width = -1, requested_height = -1;
    gtk_widget_get_size_request(widget(), &requested_width, &requested_height);
    if (requested_width >= 0) width = requested_width;
    if (requested_height >= 0) height = requested_height;
  }
  int scale = scale_factor();
  return {static_cast<uint32_t>(std::max(0, physical(width, scale))),
          static_cast<uint32_t>(std::max(0, physical(height, scale)))};
}

void NativeWebview::set_logical_bounds(LogicalPosition position, LogicalSize size) {
  if (!alive()) return;
  GtkFixed* fixed = fixed_parent(widget());
  if (!fixed) return;
  gtk_widget_set_size_request(widget(), static_cast<int>(std::lround(size.width)),
                              static_cast<int>(std::lround(size.height)));
  gtk_fixed_move(fixed, widget(), static_cast<int>(std::lround(position.x)), static_cast<int>(std::lround(position.y)));
}

void NativeWebview::move_into(GtkBox* box) {
  if (!alive()) return;
  // webview_ holds a reference, so the widget survives between the two containers.
  if (GtkWidget* parent = gtk_widget_get_parent(widget())) gtk_container_remove(GTK_CONTAINER(parent), widget());
  gtk_widget_set_size_request(widget(), -1, -1);
  gtk_box_pack_start(box, widget(), TRUE, TRUE, 0);
}

}  // namespace veloro::runtime
