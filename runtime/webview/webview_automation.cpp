// WebDriver automation: when WebKitWebDriver starts a session on the
// automated context, the session learns who we are and drives this webview.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/boxed_ptr.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

constexpr const char* kApplicationName = "Veloro";
constexpr guint64 kVersion[] = {3, 1, 1};

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) { return WEBKIT_WEB_VIEW(view); }

}  // namespace

void NativeWebview::connect_automation() {
  connect(setup_.context.get(), "automation-started", G_CALLBACK((glib::guarded_callback<"automation-started", &on_automation_started>)));
}

void NativeWebview::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  if (!self->alive()) return;
  glib::BoxedPtr<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), kApplicationName);
  webkit_application_info_set_version(info.get(), kVersion[0], kVersion[1], kVersion[2]);
  webkit_automation_session_set_application_info(session, info.get());
  // Tied to the webview object: the handler goes when the webview does.
  g_signal_connect_object(session, "create-web-view", G_CALLBACK((glib::guarded_callback<"create-web-view", &on_create_web_view>)), self->webview(),
                          GConnectFlags(0));
}

}  // namespace veloro::runtime
