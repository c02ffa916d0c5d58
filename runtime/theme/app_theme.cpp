#include "runtime/theme/app_theme.hpp"

#include <gtk/gtk.h>

#include "runtime/runtime_context.hpp"

namespace veloro::runtime {

void apply_app_theme(RuntimeContext& context, std::optional<Theme> theme) {
  bool dark = theme == Theme::Dark;
  set_app_prefers_dark_theme(dark);
  (void)context.queue.push(loop_event::ThemeChanged{dark ? Theme::Dark : Theme::Light});
}

void set_app_prefers_dark_theme(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK loads its whole theme again on every set of the preference, even to
  // the value it holds (about 17 ms while the first window is made).
  if (!settings || app_prefers_dark_theme() == dark) return;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

bool app_prefers_dark_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  // GTK has no default settings without a display; the preference then reads as not dark, and
  // setting it does nothing.
  if (!settings) return false;
  gboolean dark = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark;
}

}  // namespace veloro::runtime
