#include "runtime/window/wayland_title_bar.hpp"

namespace veloro::runtime {

const char* decoration_layout(bool resizable) {
  return resizable ? "menu:minimize,maximize,close" : "menu:minimize,close";
}

namespace {

void on_resizable_changed(GObject* window, GParamSpec*, gpointer header_bar) {
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header_bar),
                                       decoration_layout(gtk_window_get_resizable(GTK_WINDOW(window))));
}

// The header bar sits inside an event box, so GTK does not pass the window's
// title on by itself: a later SetTitle would otherwise leave the bar stale.
void on_title_changed(GObject* window, GParamSpec*, gpointer header_bar) {
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  gtk_header_bar_set_title(GTK_HEADER_BAR(header_bar), title ? title : "");
}

}  // namespace

void add_wayland_title_bar(GtkWindow* window, const char* title) {
  GtkWidget* header_bar = gtk_header_bar_new();
  g_object_set(header_bar, "show-close-button", TRUE, "decoration-layout", decoration_layout(true), "title", title,
               nullptr);
  GtkWidget* event_box = gtk_event_box_new();
  gtk_event_box_set_above_child(GTK_EVENT_BOX(event_box), TRUE);
  gtk_widget_set_can_focus(event_box, FALSE);
  gtk_container_add(GTK_CONTAINER(event_box), header_bar);
  // Shown now, not with the window, so that its height is known when the
  // window's first size is set.
  gtk_widget_show_all(event_box);
  gtk_window_set_titlebar(window, event_box);
  // Tied to the header bar's lifetime: disconnected automatically when it goes.
  g_signal_connect_object(window, "notify::resizable", G_CALLBACK(on_resizable_changed), header_bar,
                          GConnectFlags(0));
  g_signal_connect_object(window, "notify::title", G_CALLBACK(on_title_changed), header_bar, GConnectFlags(0));
}

}  // namespace veloro::runtime
