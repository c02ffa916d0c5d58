#include "runtime/released_objects_check.hpp"

#include <gtk/gtk.h>

#include <string>

#include "runtime/fatal.hpp"
#include "runtime/glib/object_watch.hpp"
#include "runtime/webview/web_context_store.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

namespace {

constexpr gint64 kDisposeTimeoutUs = 5 * G_USEC_PER_SEC;

gboolean wake(gpointer) { return G_SOURCE_CONTINUE; }

}  // namespace

void check_released_objects(RuntimeContext& context) {
  if (!glib::object_watch_enabled()) return;
  // Moved out first: destroying a window may call back into the store.
  auto windows = std::move(context.windows);
  context.windows.clear();
  for (auto& [id, record] : windows) {
    record.webviews.clear();
    record.window.reset();
  }
  windows.clear();
  // Windows GTK owns (those a page opened) go too.
  if (context.application) {
    GList* open = g_list_copy(gtk_application_get_windows(context.application.get()));
    for (GList* item = open; item; item = item->next) gtk_widget_destroy(GTK_WIDGET(item->data));
    g_list_free(open);
  }
  context.web_contexts.reset();

  // Disposal can finish on later turns (WebKit's page closing, GTK's idles);
  // the periodic source bounds each wait.
  guint waker = g_timeout_add(20, wake, nullptr);
  gint64 deadline = g_get_monotonic_time() + kDisposeTimeoutUs;
  while (!glib::alive_watched_objects().empty() && g_get_monotonic_time() < deadline) {
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(waker);

  auto alive = glib::alive_watched_objects();
  if (alive.empty()) return;
  std::string names;
  for (const auto& name : alive) names += (names.empty() ? "" : ", ") + name;
  fatal_exit("veloro: still alive after the loop ended: " + names, 70);
}

}  // namespace veloro::runtime
