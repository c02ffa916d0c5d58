// The page's permission requests, answered by the application's policy, and
// its desktop notifications.
//
// WebKitGTK does not say which frame asked: a request is decided for the
// origin of the top-level page. Frames of other origins are kept out by
// WebKit's own permissions policy (camera, microphone and position are the
// top-level page's unless it delegates them with an "allow" attribute), and
// a storage-access request from another site is denied here outright.
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/url/web_origin.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

namespace {

std::optional<PermissionKind> kind_of(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return PermissionKind::Notifications;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return PermissionKind::UserMedia;
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return PermissionKind::Geolocation;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return PermissionKind::ClipboardRead;
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return PermissionKind::WebsiteDataAccess;
  return std::nullopt;
}

void answer(WebKitPermissionRequest* request, bool granted) {
  if (granted) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
}

// A question on screen: what it is about, and the request kept until the answer.
struct PendingQuestion {
  std::weak_ptr<NativeWebview> webview;
  glib::GObjectPtr<WebKitPermissionRequest> request;
  std::string origin;
  PermissionKind kind;
  std::shared_ptr<PermissionMemory> memory;
};

void on_question_answered(GtkDialog* dialog, gint response, gpointer data) {
  auto* question = static_cast<PendingQuestion*>(data);
  bool granted = response == GTK_RESPONSE_ACCEPT;
  // Closing the dialog is no answer: the request is refused, and asked again next time.
  if (response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_REJECT) {
    question->memory->remember(question->origin, question->kind, granted);
  }
  if (!question->webview.expired()) answer(question->request.get(), granted);
  gtk_widget_destroy(GTK_WIDGET(dialog));  // frees `question` through the connection's notify
}

void free_question(gpointer data, GClosure*) { delete static_cast<PendingQuestion*>(data); }

// A click on a notification brings the page's window to the front.
void on_notification_clicked(WebKitNotification*, gpointer view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  if (GTK_IS_WINDOW(toplevel)) gtk_window_present(GTK_WINDOW(toplevel));
}

GList* security_origins(const std::vector<std::string>& origins) {
  GList* list = nullptr;
  for (const auto& origin : origins) {
    list = g_list_prepend(list, webkit_security_origin_new_for_uri(origin.c_str()));
  }
  return list;
}

}  // namespace

void NativeWebview::connect_permissions() {
  permission_memory_ = PermissionMemory::of(attributes_.data_directory);
  connect(widget(), "permission-request", G_CALLBACK((glib::guarded_callback<"permission-request", &on_permission_request>)));
  connect(widget(), "show-notification", G_CALLBACK((glib::guarded_callback<"show-notification", &on_show_notification>)));
  // Web processes started later ask the context; the first one may already be asking.
  connect(setup_.context.get(), "initialize-notification-permissions", G_CALLBACK((glib::guarded_callback<"initialize-notification-permissions", &on_initialize_notifications>)));
  initialize_notification_permissions();
}

void NativeWebview::initialize_notification_permissions() {
  // So that Notification.permission reads "granted" or "denied" at page load
  // for the origins the policy or the user decided, without a request.
  std::vector<std::string> allowed = permission_memory_->origins_with(PermissionKind::Notifications, true);
  std::vector<std::string> denied = permission_memory_->origins_with(PermissionKind::Notifications, false);
  for (const auto& [origin, kinds] : attributes_.permissions->origins) {
    auto it = kinds.find(PermissionKind::Notifications);
    if (it == kinds.end() || it->second == PermissionRule::Ask) continue;
    (it->second == PermissionRule::Grant ? allowed : denied).push_back(origin);
  }
  GList* allowed_list = security_origins(allowed);
  GList* denied_list = security_origins(denied);
  webkit_web_context_initialize_notification_permissions(setup_.context.get(), allowed_list, denied_list);
  g_list_free_full(allowed_list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
  g_list_free_full(denied_list, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

void NativeWebview::on_initialize_notifications(WebKitWebContext*, gpointer self) {
  static_cast<NativeWebview*>(self)->initialize_notification_permissions();
}

gboolean NativeWebview::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer data) {
  auto* self = static_cast<NativeWebview*>(data);
  std::optional<PermissionKind> kind = kind_of(request);
  std::optional<std::string> origin = tuple_origin(self->url());
  bool other_site = false;
  if (kind == PermissionKind::WebsiteDataAccess) {
    auto* access = WEBKIT_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request);
    const char* requesting = webkit_website_data_access_permission_request_get_requesting_domain(access);
    other_site = !requesting || !origin || host_of(*origin) != requesting;
  }
  if (!kind || !origin || other_site) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  self->decide(request, *origin, *kind);
  return TRUE;
}

void NativeWebview::decide(WebKitPermissionRequest* request, const std::string& origin, PermissionKind kind) {
  switch (attributes_.permissions->rule(origin, kind)) {
    case PermissionRule::Grant:
      answer(request, true);
      return;
    case PermissionRule::Deny:
      answer(request, false);
      return;
    case PermissionRule::Ask:
      break;
  }
  // The remembered answer, once the memory has been read; else the dialog.
  auto weak = weak_from_this();
  auto held = glib::retain_gobject(request);
  permission_memory_->when_loaded([weak, held, origin, kind] {
    auto self = weak.lock();
    if (!self || !self->alive()) return;  // the request goes unanswered: WebKit refuses it
    if (auto remembered = self->permission_memory_->answer(origin, kind)) {
      answer(held.get(), *remembered);
    } else {
      self->ask(held.get(), origin, kind);
    }
  });
}

void NativeWebview::ask(WebKitPermissionRequest* request, const std::string& origin, PermissionKind kind) {
  const PermissionTexts& texts = attributes_.permissions->texts;
  std::string question = texts.question ? texts.question(host_of(origin), kind) : english_question(host_of(origin), kind);
  GtkWidget* toplevel = gtk_widget_get_toplevel(widget());
  GtkWidget* dialog = gtk_message_dialog_new(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                                             GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", question.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), texts.deny.c_str(), GTK_RESPONSE_REJECT, texts.allow.c_str(),
                         GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_REJECT);
  // The dialog owns the question: the connection's notify frees it when the dialog goes.
  auto* pending = new PendingQuestion{weak_from_this(), glib::retain_gobject(request), origin, kind, permission_memory_};
  g_signal_connect_data(dialog, "response", G_CALLBACK((glib::guarded_callback<"permission question response", &on_question_answered>)), pending, &free_question,
                        GConnectFlags(0));
  gtk_widget_show(dialog);
}

gboolean NativeWebview::on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  // Lives as long as both the notification and the webview.
  g_signal_connect_object(notification, "clicked", G_CALLBACK((glib::guarded_callback<"notification clicked", &on_notification_clicked>)), view, GConnectFlags(0));
  return FALSE;  // WebKit sends it on to the desktop's notification service
}

}  // namespace veloro::runtime
