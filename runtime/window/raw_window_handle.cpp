// The platform handle of a native window. Kept apart from the rest of the
// window layer because the X11 headers define many short macro names.
#include "runtime/window/native_window.hpp"

// After the project's headers: X11 defines `None`, which they use as a name.
#include <gdk/gdkwayland.h>
#include <gdk/gdkx.h>

namespace veloro::runtime {

RuntimeResult<RawWindowHandle> NativeWindow::raw_window_handle() const {
  GtkWidget* widget = GTK_WIDGET(gtk_window());
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  if (gdk_window && GDK_IS_X11_WINDOW(gdk_window) && GDK_IS_X11_DISPLAY(display)) {
    RawWindowHandle handle{RawWindowHandle::Kind::X11};
    handle.xid = gdk_x11_window_get_xid(gdk_window);
    handle.display = gdk_x11_display_get_xdisplay(display);
    return handle;
  }
  if (gdk_window && GDK_IS_WAYLAND_WINDOW(gdk_window) && GDK_IS_WAYLAND_DISPLAY(display)) {
    RawWindowHandle handle{RawWindowHandle::Kind::Wayland};
    handle.wl_surface = gdk_wayland_window_get_wl_surface(gdk_window);
    handle.display = gdk_wayland_display_get_wl_display(display);
    return handle;
  }
  // Not realized yet, or a back end without such handles.
  return std::unexpected(RuntimeError{"the underlying handle is not available"});
}

}  // namespace veloro::runtime
