// The runtime's part of creating a webview: web context from the store,
// proxy check, which schemes to register, where drag-and-drop events go, and
// the container in the window. The layer (NativeWebview) does the rest.
#include "runtime/webview/webview_builder.hpp"

#include "runtime/glib/object_watch.hpp"
#include "runtime/main_thread_check.hpp"

#include <cstdlib>

#include "runtime/runtime_context.hpp"
#include "runtime/webview/native_webview.hpp"
#include "runtime/webview/proxy_url.hpp"
#include "runtime/webview/web_context_store.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

namespace {

// Child webviews share one GtkFixed that fills the window's box.
GtkContainer* child_container(GtkBox* box) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  GtkWidget* fixed = nullptr;
  for (GList* item = children; item && !fixed; item = item->next) {
    if (GTK_IS_FIXED(item->data)) fixed = GTK_WIDGET(item->data);
  }
  g_list_free(children);
  if (!fixed) {
    fixed = gtk_fixed_new();
    gtk_box_pack_start(box, fixed, TRUE, TRUE, 0);
    gtk_widget_show(fixed);
  }
  return GTK_CONTAINER(fixed);
}

// Queues drag-and-drop events for the loop: the content webview's as window
// events, a child webview's as its own.
DropHandler queue_drop_events(RuntimeContext& context) {
  return [context = &context](const WebviewPlacement& placement, WebviewEvent event) {
    if (placement.is_child) {
      (void)context->queue.push(Message(message::WebviewEvent{placement.window, placement.id, std::move(event)}));
    } else {
      WindowEvent window_event = std::visit([](auto& e) { return WindowEvent(std::move(e)); }, event);
      (void)context->queue.push(Message(message::SyntheticWindowEvent{placement.window, std::move(window_event)}));
    }
    return true;  // the drop is consumed: the page does not see it
  };
}

}  // namespace

RuntimeResult<WebviewRecord> build_webview(RuntimeContext& context, WindowRecord& window, WebviewId id,
                                           WebviewAttributes attributes) {
  check_main_thread(context, "webview creation");
  if (!window.window) return std::unexpected(errors::create_webview("the window has been closed"));
  std::optional<std::string> proxy;
  if (attributes.proxy_url) {
    auto uri = proxy_uri(*attributes.proxy_url);
    if (!uri) return std::unexpected(uri.error());
    proxy = std::move(*uri);
  }

  std::vector<std::string> schemes;
  for (const auto& [name, handler] : attributes.schemes) schemes.push_back(name);
  WebviewSetup setup;
  if (attributes.incognito) {
    // A context of its own, outside the store: every scheme is registered on it.
    setup.context = glib::adopt_gobject(webkit_web_context_new_ephemeral());
    glib::watch_object(G_OBJECT(setup.context.get()), "incognito WebKitWebContext of \"" + attributes.label + "\"");
    setup.schemes = std::move(schemes);
  } else {
    if (!context.web_contexts) context.web_contexts = std::make_unique<WebContextStore>();
    bool automation = automation_requested(std::getenv("VELORO_WEBVIEW_AUTOMATION"));
    auto lease = context.web_contexts->acquire(attributes.data_directory, attributes.label, automation, schemes);
    setup.context = std::move(lease.context);
    setup.automation = lease.automation;
    setup.schemes = std::move(lease.schemes);
    setup.on_drop = context.web_contexts->releaser(attributes.data_directory, attributes.label);
  }
  setup.proxy_uri = std::move(proxy);
  bool is_child = attributes.bounds.has_value();
  setup.placement = WebviewPlacement{window.window->id(), id, is_child};
  if (attributes.drag_drop) setup.drop_handler = queue_drop_events(context);
  setup.application = context.application.get();

  GtkBox* box = window.window->default_box();
  GtkContainer* container = is_child ? child_container(box) : GTK_CONTAINER(box);
  std::string label = attributes.label;
  auto native = NativeWebview::create(container, std::move(attributes), std::move(setup));
  if (!native) return std::unexpected(native.error());
  glib::watch_object(G_OBJECT((*native)->webview()), "WebKitWebView \"" + label + "\" in window \"" + window.label + "\"");

  WebviewRecord record;
  record.id = id;
  record.label = std::move(label);
  record.webview = std::move(*native);
  record.is_child = is_child;
  return record;
}

WebviewBuild webview_build(WebviewId id, WebviewAttributes attributes) {
  return [id, attributes = std::move(attributes)](RuntimeContext* context, WindowRecord& window) mutable {
    return build_webview(*context, window, id, std::move(attributes));
  };
}

}  // namespace veloro::runtime
