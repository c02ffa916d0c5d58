// File drag and drop over a webview: GTK's drag signals through the
// DragDropState to the drop handler. Dropped files never reach the page.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

struct LeaveCheck {
  std::weak_ptr<NativeWebview> webview;
};

}  // namespace

void NativeWebview::connect_drag_drop() {
  GtkWidget* widget = this->widget();
  // The info number WebKit gives text/uri-list in its drop targets (2 in WebKitGTK 2.50).
  if (GtkTargetList* targets = gtk_drag_dest_get_target_list(widget)) {
    guint info = 0;
    if (gtk_target_list_find(targets, gdk_atom_intern_static_string("text/uri-list"), &info)) uri_list_info_ = info;
  }
  connect(widget, "drag-data-received", G_CALLBACK((glib::guarded_callback<"drag-data-received", &on_drag_data_received>)));
  connect(widget, "drag-motion", G_CALLBACK((glib::guarded_callback<"drag-motion", &on_drag_motion>)));
  connect(widget, "drag-drop", G_CALLBACK((glib::guarded_callback<"drag-drop", &on_drag_drop>)));
  connect(widget, "drag-leave", G_CALLBACK((glib::guarded_callback<"drag-leave", &on_drag_leave>)));
}

void NativeWebview::on_drag_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data,
                                          guint info, guint, gpointer user_data) {
  auto* self = static_cast<NativeWebview*>(user_data);
  if (info != self->uri_list_info_ || !data) return;
  glib::GStrvPtr uris(gtk_selection_data_get_uris(data));
  if (!uris) return;
  std::vector<std::string> paths;
  for (char** uri = uris.get(); *uri; ++uri) paths.push_back(uri_to_path(*uri));
  if (auto event = self->drag_.data_received(std::move(paths))) {
    auto keep = self->keep_alive();
    self->setup_.drop_handler(self->setup_.placement, std::move(*event));
  }
}

gboolean NativeWebview::on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer user_data) {
  auto* self = static_cast<NativeWebview*>(user_data);
  if (auto event = self->drag_.motion(PhysicalPosition{x, y})) {
    auto keep = self->keep_alive();
    self->setup_.drop_handler(self->setup_.placement, std::move(*event));
  }
  return FALSE;  // WebKit goes on: it asks for the data that tells a file drag apart
}

void NativeWebview::on_drag_leave(GtkWidget*, GdkDragContext*, guint, gpointer user_data) {
  auto* self = static_cast<NativeWebview*>(user_data);
  if (!self->drag_.leave()) return;
  // GTK sends leave right before a drop: report it only if no drop follows.
  auto* check = new LeaveCheck{self->weak_from_this()};
  g_idle_add_full(
      200,
      [](gpointer data) -> gboolean {
        return glib::guard("drag leave", [&]() -> gboolean {
          auto* check = static_cast<LeaveCheck*>(data);
          if (auto webview = check->webview.lock()) {
            if (auto event = webview->drag_.leave_settled()) {
              webview->setup_.drop_handler(webview->setup_.placement, std::move(*event));
            }
          }
          return G_SOURCE_REMOVE;
        });
      },
      check, [](gpointer data) { delete static_cast<LeaveCheck*>(data); });
}

gboolean NativeWebview::on_drag_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                                     gpointer user_data) {
  auto* self = static_cast<NativeWebview*>(user_data);
  auto event = self->drag_.drop(PhysicalPosition{x, y});
  if (!event) return FALSE;
  gdk_drop_finish(context, TRUE, time);
  auto keep = self->keep_alive();
  return self->setup_.drop_handler(self->setup_.placement, std::move(*event)) ? TRUE : FALSE;
}

}  // namespace veloro::runtime
