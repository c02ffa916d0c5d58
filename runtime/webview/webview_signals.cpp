// The page's signals that reach the core's hooks: loads, failed loads,
// title, navigation, new windows and window.ipc messages.
#include <cstring>

#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/webview/load_failure.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

void NativeWebview::connect_page_signals() {
  GtkWidget* widget = this->widget();
  connect(widget, "load-changed", G_CALLBACK((glib::guarded_callback<"load-changed", &on_load_changed>)));
  connect(widget, "load-failed", G_CALLBACK((glib::guarded_callback<"load-failed", &on_load_failed>)));
  connect(widget, "notify::title", G_CALLBACK((glib::guarded_callback<"notify::title", &on_title>)));
  connect(widget, "create", G_CALLBACK((glib::guarded_callback<"create", &on_create>)));
  connect(widget, "decide-policy", G_CALLBACK((glib::guarded_callback<"decide-policy", &on_decide_policy>)));
}

void NativeWebview::connect_ipc() {
  // Connected before the registration so that no message can come unheard.
  connect(content_manager_.get(), "script-message-received::ipc",
          G_CALLBACK((glib::guarded_callback<"script-message-received::ipc", &on_script_message>)));
  webkit_user_content_manager_register_script_message_handler(content_manager_.get(), "ipc");
}

void NativeWebview::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->committed_uri_ = self->url();
  if (event == WEBKIT_LOAD_COMMITTED && self->offline_retry_) self->offline_retry_->committed();
  if (!self->attributes_.page_load) return;
  std::optional<PageLoadEvent> kind;
  if (event == WEBKIT_LOAD_COMMITTED) kind = PageLoadEvent::Started;
  if (event == WEBKIT_LOAD_FINISHED) kind = PageLoadEvent::Finished;
  if (!kind) return;
  auto keep = self->keep_alive();
  auto hook = self->attributes_.page_load;
  hook(*kind, self->url());
}

gboolean NativeWebview::on_load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (!self->attributes_.load_failed || !error || !uri) return FALSE;
  // Offline pages stand in for unreachable hosts only; other failures keep WebKit's handling.
  if (!is_network_failure(error->domain, error->code)) return FALSE;
  std::string failing(uri);
  // A retry behind the offline page that failed again: the page stays as it is.
  if (self->offline_retry_ && self->offline_retry_->swallow_failure(failing)) return TRUE;
  auto keep = self->keep_alive();
  auto hook = self->attributes_.load_failed;
  auto html = hook(failing, error->domain, error->code);
  if (!html || !self->alive()) return FALSE;
  // The page stands at the failed address, so a reload or its retry button goes there again.
  if (self->offline_retry_) self->offline_retry_->offline_page_loading(failing);
  webkit_web_view_load_alternate_html(view, html->c_str(), failing.c_str(), failing.c_str());
  return TRUE;
}

void NativeWebview::on_title(GObject* object, GParamSpec*, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (!self->attributes_.title_changed) return;
  const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(object));
  auto keep = self->keep_alive();
  auto hook = self->attributes_.title_changed;
  hook(title ? title : "");
}

gboolean NativeWebview::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !self->attributes_.navigation) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  auto keep = self->keep_alive();
  auto hook = self->attributes_.navigation;
  // A hook that throws blocks the navigation: the decision is ours to finish.
  bool allowed = glib::guard("navigation hook", [&] { return hook(uri ? uri : ""); }, [] { return false; });
  if (allowed) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* NativeWebview::on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (!self->attributes_.new_window) return nullptr;
  WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string url = uri ? uri : "";
  auto keep = self->keep_alive();
  auto hook = self->attributes_.new_window;
  if (hook(url) != NewWindowResponse::Allow || !self->setup_.application) return nullptr;

  // A plain window of the application, titled with the URL, around a webview
  // related to this one (same web process, same context and settings). It is
  // not one of the runtime's windows: GTK owns it and closes it itself.
  GtkWidget* window = gtk_application_window_new(self->setup_.application);
  gtk_window_set_title(GTK_WINDOW(window), url.c_str());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkWidget* related = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", view, "settings",
                                               webkit_web_view_get_settings(view), nullptr));
  gtk_box_pack_start(GTK_BOX(box), related, TRUE, TRUE, 0);
  // window.close() in the new page closes its window.
  g_signal_connect_swapped(related, "close", G_CALLBACK(gtk_widget_destroy), window);
  gtk_widget_show_all(window);
  return related;
}

void NativeWebview::on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSCValue* value = result ? webkit_javascript_result_get_js_value(result) : nullptr;
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!value || !self->attributes_.ipc_handler) return;
  glib::GCharPtr text(jsc_value_to_string(value));
  SchemeRequest request;
  // The document that can have sent it: the one last committed, not the one
  // a navigation in progress is asking for.
  request.uri = self->committed_uri_;
  if (text) request.body.assign(text.get(), text.get() + std::strlen(text.get()));
  auto keep = self->keep_alive();
  auto hook = self->attributes_.ipc_handler;
  hook(std::move(request));
}

}  // namespace veloro::runtime
