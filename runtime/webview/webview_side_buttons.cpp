// The back and forward mouse buttons over a webview (see mouse_buttons.hpp).
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/webview/mouse_buttons.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

unsigned held_buttons(guint state) {
  unsigned buttons = 0;
  if (state & GDK_BUTTON1_MASK) buttons |= 1;
  if (state & GDK_BUTTON3_MASK) buttons |= 2;
  if (state & GDK_BUTTON2_MASK) buttons |= 4;
  return buttons;
}

guint double_click_time(GtkWidget* widget) {
  gint time = 400;
  g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &time, nullptr);
  return static_cast<guint>(time);
}

}  // namespace

void NativeWebview::connect_side_buttons() {
  connect(widget(), "button-press-event", G_CALLBACK((glib::guarded_callback<"button-press-event", &on_side_button>)));
  connect(widget(), "button-release-event", G_CALLBACK((glib::guarded_callback<"button-release-event", &on_side_button>)));
}

gboolean NativeWebview::on_side_button(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (!dom_side_button(event->button)) return FALSE;
  // GDK repeats a double or triple press as an event of its own: the count below covers it.
  if (event->type == GDK_2BUTTON_PRESS || event->type == GDK_3BUTTON_PRESS) return TRUE;

  SideButtonEvent side;
  side.release = event->type == GDK_BUTTON_RELEASE;
  side.gdk_button = event->button;
  side.x = event->x;
  side.y = event->y;
  side.buttons = held_buttons(event->state);
  auto& clicks = self->clicks_;
  if (!side.release) {
    bool repeated = clicks.button == event->button && event->time - clicks.time <= double_click_time(widget);
    clicks = {event->button, event->time, repeated ? clicks.count + 1 : 1};
    side.buttons |= event->button == 8 ? 8 : 16;  // the button just pressed is held
  }
  side.click_count = clicks.button == event->button ? std::max(clicks.count, 1) : 1;
  side.ctrl = event->state & GDK_CONTROL_MASK;
  side.meta = event->state & GDK_SUPER_MASK;
  side.shift = event->state & GDK_SHIFT_MASK;
  side.alt = event->state & GDK_MOD1_MASK;
  if (auto script = side_button_script(side)) self->evaluate_script(std::move(*script));
  return TRUE;  // the page's own handling replaces WebKit's
}

}  // namespace veloro::runtime
