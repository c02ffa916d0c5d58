/*
 * Carries out a predefined item's action against one GTK window and builds the About dialog.
 * Editing, quitting and About are handled first and accept a null window; the other actions need
 * one and are skipped without it. Editing goes to whichever widget has the focus in that window,
 * while maximize and fullscreen read the current window state and flip it. No state is kept here
 * between calls.
 */
#include "runtime/menu/predefined_actions.hpp"

#include <webkit2/webkit2.h>

#include "runtime/menu/menu_handlers.hpp"
#include "runtime/window/window_icon.hpp"

namespace veloro::runtime::menu {

namespace {

// The command in the page when a webview has focus, otherwise the focused
// widget's own keybinding signal (entries, text views).
void edit(GtkWindow* window, const char* webkit_command, const char* widget_signal) {
  GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
  if (!focus) return;
  if (WEBKIT_IS_WEB_VIEW(focus)) {
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), webkit_command);
  } else if (widget_signal && g_signal_lookup(widget_signal, G_OBJECT_TYPE(focus)) != 0) {
    // Looked up first because emitting a signal the widget's type lacks draws a GLib warning.
    // Select All passes a null signal name and so falls through to the branch below.
    g_signal_emit_by_name(focus, widget_signal);
  } else if (g_str_equal(webkit_command, WEBKIT_EDITING_COMMAND_SELECT_ALL) && GTK_IS_EDITABLE(focus)) {
    // An end of -1 means the end of the text, so the range covers everything.
    gtk_editable_select_region(GTK_EDITABLE(focus), 0, -1);
  }
}

bool is_maximized(GtkWindow* window) { return gtk_window_is_maximized(window) != 0; }

bool is_fullscreen(GtkWindow* window) {
  // A window not yet realized has no GdkWindow; it counts as not fullscreen, so the toggle asks
  // for fullscreen.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  return native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN);
}

}  // namespace

void perform_predefined(Predefined item, const std::optional<AboutMetadata>& about, GtkWindow* window) {
  switch (item) {
    case Predefined::Copy: return edit(window, WEBKIT_EDITING_COMMAND_COPY, "copy-clipboard");
    case Predefined::Cut: return edit(window, WEBKIT_EDITING_COMMAND_CUT, "cut-clipboard");
    case Predefined::Paste: return edit(window, WEBKIT_EDITING_COMMAND_PASTE, "paste-clipboard");
    case Predefined::SelectAll: return edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL, nullptr);
    case Predefined::Undo: return edit(window, WEBKIT_EDITING_COMMAND_UNDO, "undo");
    case Predefined::Redo: return edit(window, WEBKIT_EDITING_COMMAND_REDO, "redo");
    case Predefined::Quit: return report_quit();
    // Without metadata an empty record is used, and the dialog keeps GTK's defaults for the unset
    // fields.
    case Predefined::About: return show_about_dialog(about.value_or(AboutMetadata{}), window);
    default: break;
  }
  // The cases above cope with null: edit checks it, About goes without a parent and Quit ignores
  // it. Those below use the window directly.
  if (!window) return;
  switch (item) {
    case Predefined::Minimize: return gtk_window_iconify(window);
    case Predefined::Maximize: return is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
    case Predefined::Fullscreen:
      return is_fullscreen(window) ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
    case Predefined::Hide: return gtk_widget_hide(GTK_WIDGET(window));
    // Through the window's close request, so a page that holds it back still can.
    case Predefined::CloseWindow: return gtk_window_close(window);
    // Application-wide hiding, services and window ordering are macOS notions.
    default: return;
  }
}

void show_about_dialog(const AboutMetadata& about, GtkWindow* window) {
  GtkAboutDialog* dialog = GTK_ABOUT_DIALOG(gtk_about_dialog_new());
  if (about.name) gtk_about_dialog_set_program_name(dialog, about.name->c_str());
  if (about.version) gtk_about_dialog_set_version(dialog, about.version->c_str());
  if (about.comments) gtk_about_dialog_set_comments(dialog, about.comments->c_str());
  if (about.copyright) gtk_about_dialog_set_copyright(dialog, about.copyright->c_str());
  if (about.license) gtk_about_dialog_set_license(dialog, about.license->c_str());
  if (about.website) gtk_about_dialog_set_website(dialog, about.website->c_str());
  if (about.website_label) gtk_about_dialog_set_website_label(dialog, about.website_label->c_str());
  if (about.authors) {
    // GTK expects a null-terminated array: two authors make three entries. The pointers borrow
    // from `about`, which is enough because GTK copies the strings.
    std::vector<const char*> names;
    for (const auto& author : *about.authors) names.push_back(author.c_str());
    names.push_back(nullptr);
    gtk_about_dialog_set_authors(dialog, names.data());
  }
  if (about.credits) {
    const char* credits[] = {about.credits->c_str(), nullptr};
    gtk_about_dialog_add_credit_section(dialog, "Credits", credits);
  }
  if (about.icon) {
    // The dialog takes its own reference, so the local pixbuf may go at the end of this block.
    auto logo = pixbuf_from_icon(*about.icon);
    gtk_about_dialog_set_logo(dialog, logo.get());
  }
  if (window) gtk_window_set_transient_for(GTK_WINDOW(dialog), window);
  // Never modal: the dialog goes when answered, the program runs on meanwhile.
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(GTK_WIDGET(dialog));
}

}  // namespace veloro::runtime::menu
