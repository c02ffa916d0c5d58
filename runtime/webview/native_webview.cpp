// Building a webview, and the page operations that are one WebKit call each.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/boxed_ptr.hpp"
#include "runtime/webview/native_webview.hpp"

#include "runtime/webview/scheme_registration.hpp"

namespace veloro::runtime {

NativeWebview::NativeWebview(std::string label, WebviewAttributes attributes, WebviewSetup setup)
    : label_(std::move(label)), attributes_(std::move(attributes)), setup_(std::move(setup)) {}

// Handlers are disconnected first, so destroying the widget here no longer calls back into a
// half-destroyed object. A widget that is already gone is not destroyed twice, and on_drop runs
// after both steps.
NativeWebview::~NativeWebview() {
  connections_.clear();
  if (!destroyed_ && webview_) gtk_widget_destroy(widget());
  if (setup_.on_drop) setup_.on_drop();
}

// Construction has two steps because build() connects handlers that may call keep_alive(), which
// yields an object only once a shared_ptr owns it. Without a web context nothing is built and an
// error is returned.
RuntimeResult<std::shared_ptr<NativeWebview>> NativeWebview::create(GtkContainer* container,
                                                                    WebviewAttributes attributes, WebviewSetup setup) {
  if (!setup.context) return std::unexpected(errors::create_webview("no web context"));
  // Copied out beforehand, since the attributes are moved away in the constructor call below.
  std::string label = attributes.label;
  std::shared_ptr<NativeWebview> webview(new NativeWebview(std::move(label), std::move(attributes), std::move(setup)));
  webview->build(container);
  return webview;
}

// The handler receives a raw pointer to this object as user data. Storing the connection ties it
// to the object's lifetime, so a signal cannot reach a freed webview.
void NativeWebview::connect(gpointer instance, const char* signal, GCallback callback) {
  connections_.push_back(glib::connect(instance, signal, callback, this));
}

// Order matters here: the properties go in at construction, then settings and signal handlers,
// then the container, and only after user scripts and URI schemes are in place does the first load
// start. A load begun earlier could miss a handler, a script or a scheme.
void NativeWebview::build(GtkContainer* container) {
  WebKitWebContext* context = setup_.context.get();
  if (setup_.proxy_uri) {
    glib::BoxedPtr<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> proxy(
        webkit_network_proxy_settings_new(setup_.proxy_uri->c_str(), nullptr));
    // The proxy belongs to the context's data manager, not to this view, so other webviews on the
    // same context use it too.
    webkit_website_data_manager_set_network_proxy_settings(webkit_web_context_get_website_data_manager(context),
                                                           WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy.get());
  }

  content_manager_ = glib::adopt_gobject(webkit_user_content_manager_new());
  glib::GObjectPtr<WebKitWebsitePolicies> policies;
  if (attributes_.autoplay) {
    policies = glib::adopt_gobject(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  }
  // These properties can only be set during construction, so the two cases need separate calls:
  // the policies are passed only when autoplay asked for them.
  GObject* object = policies ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_manager_.get(),
                                                     "is-controlled-by-automation", setup_.automation,
                                                     "website-policies", policies.get(), "web-context", context,
                                                     nullptr))
                             : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_manager_.get(),
                                                     "is-controlled-by-automation", setup_.automation,
                                                     "web-context", context, nullptr));
  // A new widget carries a floating reference rather than an owned one, so it is retained, not
  // adopted like the plain objects above. The reference held here keeps the pointer valid even
  // after the widget is destroyed.
  webview_ = glib::retain_gobject(WEBKIT_WEB_VIEW(object));
  GtkWidget* widget = this->widget();
  connect(widget, "destroy", G_CALLBACK((glib::guarded_callback<"webview destroy", &on_destroy>)));

  if (attributes_.background_color || attributes_.transparent) {
    // An explicit colour wins over the transparent flag; the flag alone gives alpha 0.
    set_background_color(attributes_.background_color.value_or(Rgba{0, 0, 0, 0}));
  }
  // Pre-edit text is drawn by the input method, not inline in the page.
  if (WebKitInputMethodContext* input = webkit_web_view_get_input_method_context(webview())) {
    webkit_input_method_context_set_enable_preedit(input, FALSE);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  webkit_web_context_set_use_system_appearance_for_scrollbars(context, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  apply_settings();

  connect(widget, "close", G_CALLBACK((glib::guarded_callback<"webview close", &on_close>)));
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK | GDK_BUTTON1_MOTION_MASK);
  connect_side_buttons();
  connect_page_signals();
  connect_downloads();
  connect_ipc();
  if (setup_.drop_handler) connect_drag_drop();
  if (setup_.automation) connect_automation();
  if (attributes_.permissions) connect_permissions();
  if (attributes_.load_failed && attributes_.offline_retry) {
    offline_retry_ = std::make_unique<OfflineRetry>(webview(), *attributes_.offline_retry);
  }

  if (GTK_IS_BOX(container)) {
    // In a box the webview expands and fills the space it is given.
    gtk_box_pack_start(GTK_BOX(container), widget, TRUE, TRUE, 0);
  } else if (GTK_IS_FIXED(container) && attributes_.bounds) {
    // Bounds arrive in physical pixels while GTK places widgets in logical ones: at scale 2, a
    // width of 1600 is requested as 800. A fixed container without bounds takes the last branch
    // instead.
    double scale = gtk_widget_get_scale_factor(GTK_WIDGET(container));
    LogicalSize size = to_logical(attributes_.bounds->size, scale);
    LogicalPosition position = to_logical(attributes_.bounds->position, scale);
    gtk_widget_set_size_request(widget, static_cast<int>(size.width), static_cast<int>(size.height));
    gtk_fixed_put(GTK_FIXED(container), widget, static_cast<int>(position.x), static_cast<int>(position.y));
  } else {
    gtk_container_add(container, widget);
  }
  connect_edge_resizing();
  // The widget gets its own copy of the label, freed along with the widget data, so it does not
  // depend on label_.
  g_object_set_data_full(G_OBJECT(widget), "webview_id", g_strdup(label_.c_str()), g_free);

  add_user_scripts();
  connect(widget, "load-changed", G_CALLBACK((glib::guarded_callback<"load-changed", &on_commit_runs_pending>)));

  // A scheme listed in the setup but without a handler in the attributes is skipped. The body gate
  // is optional and passed as null when there is none.
  for (const auto& scheme : setup_.schemes) {
    auto handler = attributes_.schemes.find(scheme);
    if (handler == attributes_.schemes.end()) continue;
    auto gate = attributes_.body_gates.find(scheme);
    register_scheme(context, scheme, handler->second,
                    gate == attributes_.body_gates.end() ? nullptr : gate->second);
  }
  load_first_page();

  gtk_widget_show_all(widget);
  if (attributes_.focused) gtk_widget_grab_focus(widget);
}

// Inline HTML takes precedence over a URL, and with neither nothing is loaded. The HTML gets no
// base URI, so WebKit treats it as about:blank.
void NativeWebview::load_first_page() {
  if (attributes_.html) {
    webkit_web_view_load_html(webview(), attributes_.html->c_str(), nullptr);
    return;
  }
  if (!attributes_.url) return;
  auto request = glib::adopt_gobject(webkit_uri_request_new(attributes_.url->c_str()));
  // Null for a request that is not HTTP, in which case the extra headers are dropped. Appending
  // keeps repeated names as separate entries.
  if (SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request.get())) {
    for (const auto& [name, value] : attributes_.headers) {
      if (is_valid_header(name, value)) soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
  }
  webkit_web_view_load_request(webview(), request.get());
}

// Only the flag changes: webview_ stays set, so callers must test alive() and not the pointer.
void NativeWebview::on_destroy(GtkWidget*, gpointer self) { static_cast<NativeWebview*>(self)->destroyed_ = true; }

void NativeWebview::on_close(WebKitWebView*, gpointer self) {
  // The page called window.close(): the widget goes, the record stays until the core closes it.
  gtk_widget_destroy(static_cast<NativeWebview*>(self)->widget());
}

void NativeWebview::navigate(const std::string& url) {
  if (alive()) webkit_web_view_load_uri(webview(), url.c_str());
}

void NativeWebview::reload() {
  if (alive()) webkit_web_view_reload(webview());
}

void NativeWebview::print() {
  if (!alive()) return;
  auto operation = glib::adopt_gobject(webkit_print_operation_new(webview()));
  // For a widget outside any window this returns the topmost ancestor, or the widget itself, so
  // the type is checked before it serves as the dialog's parent.
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget());
  webkit_print_operation_run_dialog(operation.get(), GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr);
}

void NativeWebview::set_zoom(double zoom) {
  if (alive()) webkit_web_view_set_zoom_level(webview(), zoom);
}

// No colour means opaque white. Channels are scaled from 0..255 to 0..1, so 51 becomes 0.2.
void NativeWebview::set_background_color(std::optional<Rgba> color) {
  if (!alive()) return;
  Rgba value = color.value_or(Rgba{255, 255, 255, 255});
  GdkRGBA rgba{value.r / 255.0, value.g / 255.0, value.b / 255.0, value.a / 255.0};
  webkit_web_view_set_background_color(webview(), &rgba);
}

void NativeWebview::clear_all_browsing_data() {
  if (!alive()) return;
  // A timespan of 0 covers data of any age. The clearing is asynchronous and no callback is
  // passed, so this returns before it has finished.
  webkit_website_data_manager_clear(webkit_web_view_get_website_data_manager(webview()), WEBKIT_WEBSITE_DATA_ALL, 0,
                                    nullptr, nullptr, nullptr);
}

std::string NativeWebview::url() const {
  if (!alive()) return {};
  const char* uri = webkit_web_view_get_uri(webview());
  // WebKit returns null when there is no address yet, and a std::string must not be built from
  // null.
  return uri ? uri : "";
}

}  // namespace veloro::runtime
