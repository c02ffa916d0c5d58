/*
 * Keeps a window's colour as object data on the window and shows it either through a CSS provider
 * on the window's own style context or through a cairo fill at draw time. Applying a colour
 * replaces the stored value first, then takes off the previous provider before adding a new one,
 * so at most one provider from here is attached. Painting reads the same stored value.
 */
#include "runtime/window/background_color.hpp"

#include <charconv>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

constexpr const char* kColorKey = "background_color";
constexpr const char* kProviderKey = "veloro-background-css";
constexpr unsigned kApplicationPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION;  // 600

void free_color(gpointer data) { delete static_cast<Rgba*>(data); }

}  // namespace

std::string background_css(Rgba color) {
  // to_chars ignores the locale, so the alpha never gets a decimal comma.
  char alpha[32];
  // The result is not null-terminated, so the end pointer marks its length. An alpha of 51 becomes
  // 0.2 and 255 becomes 1.
  auto end = std::to_chars(alpha, alpha + sizeof alpha, color.a / 255.0).ptr;
  return "window { background-color: rgba(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," +
         std::to_string(color.b) + "," + std::string(alpha, end) + "); }";
}

void apply_background_color(GtkWindow* window, std::optional<Rgba> color) {
  GObject* object = G_OBJECT(window);
  if (color) {
    // The window owns this copy; replacing or clearing the entry, or finalizing the window, frees
    // it.
    g_object_set_data_full(object, kColorKey, new Rgba(*color), free_color);
  } else {
    g_object_set_data(object, kColorKey, nullptr);
  }

  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(window));
  if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(object, kProviderKey))) {
    // The pointer is borrowed from the window's data, so the provider is detached before that
    // entry is cleared.
    gtk_style_context_remove_provider(style, old);
    g_object_set_data(object, kProviderKey, nullptr);  // drops the provider's last reference
  }
  if (!color) return;
  auto provider = glib::GObjectPtr<GtkCssProvider>::adopt(gtk_css_provider_new());
  std::string css = background_css(*color);
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), static_cast<gssize>(css.size()), nullptr);
  gtk_style_context_add_provider(style, GTK_STYLE_PROVIDER(provider.get()), kApplicationPriority);
  // Hands the adopted reference to the window, where the next call finds the provider by its key.
  g_object_set_data_full(object, kProviderKey, provider.release(), g_object_unref);
}

std::optional<Rgba> stored_background_color(GtkWindow* window) {
  auto* color = static_cast<Rgba*>(g_object_get_data(G_OBJECT(window), kColorKey));
  if (!color) return std::nullopt;
  return *color;
}

void paint_transparent_background(GtkWidget* window, cairo_t* cr) {
  GtkAllocation area{};
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
  gtk_widget_get_allocation(child ? child : window, &area);
  Rgba color = stored_background_color(GTK_WINDOW(window)).value_or(Rgba{0, 0, 0, 0});
  // SOURCE overwrites the pixels, alpha included; with OVER, a colour of alpha 0 would change
  // nothing.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0, color.a / 255.0);
  cairo_rectangle(cr, area.x, area.y, area.width, area.height);
  cairo_fill(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

}  // namespace veloro::runtime
