#pragma once
// A window that offers files by drag, as a file manager would: a GTK drag
// source of "text/uri-list" filling a small window at the screen's top left,
// titled "drag source". Main thread only; it lives until the process ends.
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace veloro::test {

inline void create_drag_source(std::vector<std::string> uris) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetEntry uri_list{const_cast<char*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
  auto offer = +[](GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer offered) {
    std::vector<char*> list;
    for (auto& uri : *static_cast<std::vector<std::string>*>(offered)) list.push_back(uri.data());
    list.push_back(nullptr);
    gtk_selection_data_set_uris(data, list.data());
  };
  // The handler owns its list.
  g_signal_connect_data(area, "drag-data-get", G_CALLBACK(offer), new std::vector<std::string>(std::move(uris)),
                        [](gpointer data, GClosure*) { delete static_cast<std::vector<std::string>*>(data); },
                        GConnectFlags(0));
  gtk_widget_show_all(window);
}

}  // namespace veloro::test
