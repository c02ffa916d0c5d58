#pragma once
// The widgets of the title bar a window draws itself under Wayland, found
// the way a person sees them: the header bar and its title buttons
// ("minimize", "maximize", "close"), internal children included. Main
// thread only.
#include <gtk/gtk.h>

#include <functional>
#include <string>

namespace veloro::test {

// Every widget under `widget`, internal ones (a header bar's buttons) included.
inline void each_widget(GtkWidget* widget, const std::function<void(GtkWidget*)>& visit) {
  visit(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        each_widget(child, *static_cast<const std::function<void(GtkWidget*)>*>(data));
      },
      const_cast<std::function<void(GtkWidget*)>*>(&visit));
}

inline GtkHeaderBar* header_bar_of(GtkWindow* window) {
  GtkHeaderBar* found = nullptr;
  if (GtkWidget* title_bar = gtk_window_get_titlebar(window)) {
    each_widget(title_bar, [&](GtkWidget* widget) {
      if (!found && GTK_IS_HEADER_BAR(widget)) found = GTK_HEADER_BAR(widget);
    });
  }
  return found;
}

// Whether `widget` is a title button that is shown, and which one.
inline bool is_shown_title_button(GtkWidget* widget, const char* name) {
  if (!GTK_IS_BUTTON(widget) || !gtk_widget_get_visible(widget)) return false;
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  return gtk_style_context_has_class(style, "titlebutton") && gtk_style_context_has_class(style, name);
}

// The names of the title buttons the header bar shows ("minimize,close", ...).
inline std::string title_buttons(GtkHeaderBar* bar) {
  std::string names;
  each_widget(GTK_WIDGET(bar), [&](GtkWidget* widget) {
    for (const char* name : {"minimize", "maximize", "close"}) {
      if (is_shown_title_button(widget, name)) names += std::string(names.empty() ? "" : ",") + name;
    }
  });
  return names;
}

// The title button `name` of the window's title bar, or null.
inline GtkButton* title_button(GtkWindow* window, const char* name) {
  GtkButton* found = nullptr;
  if (GtkWidget* title_bar = gtk_window_get_titlebar(window)) {
    each_widget(title_bar, [&](GtkWidget* widget) {
      if (!found && is_shown_title_button(widget, name)) found = GTK_BUTTON(widget);
    });
  }
  return found;
}

}  // namespace veloro::test
