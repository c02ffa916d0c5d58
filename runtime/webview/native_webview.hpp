#pragma once
// A WebKitWebView inside a native window, and what the layer keeps for it:
// the pending-scripts list, the drag-and-drop state, the hooks of the core
// and the signal connections that feed them. Main thread only.
//
// The object owns the widget: dropping the last reference destroys it. The
// page may also destroy it first (window.close()); operations on a webview
// whose widget is gone do nothing.
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/native_events.hpp"
#include "runtime/glib/gobject_ptr.hpp"
#include "runtime/glib/signal_connection.hpp"
#include "runtime/runtime_error.hpp"
#include "runtime/webview/cookie.hpp"
#include "runtime/webview/drag_drop_state.hpp"
#include "runtime/webview/offline_retry.hpp"
#include "runtime/webview/permission_memory.hpp"
#include "runtime/webview/webview_attributes.hpp"
#include "runtime/window_store.hpp"

namespace veloro::runtime {

// Where a webview sits: its window, its id, and whether it is a child placed
// at explicit bounds rather than the window's content.
struct WebviewPlacement {
  WindowId window = 0;
  WebviewId id = 0;
  bool is_child = false;
};

// Receives the webview's drag-and-drop events; answers whether a drop is consumed.
using DropHandler = std::function<bool(const WebviewPlacement&, WebviewEvent)>;
// The result of an evaluated script as JSON text; empty when the script threw
// or its value has no JSON form.
using ScriptCallback = std::move_only_function<void(std::string json)>;

// What the runtime resolved for a new webview before the layer builds it.
struct WebviewSetup {
  glib::GObjectPtr<WebKitWebContext> context;
  bool automation = false;                   // "is-controlled-by-automation"
  std::vector<std::string> schemes;          // of the attributes' schemes, those to register on the context
  std::optional<std::string> proxy_uri;      // set on the context's data manager
  WebviewPlacement placement;
  DropHandler drop_handler;                  // none when drag and drop is off
  GtkApplication* application = nullptr;     // new windows join it
  std::move_only_function<void()> on_drop;   // called once when the object goes
};

class NativeWebview : public std::enable_shared_from_this<NativeWebview> {
 public:
  // Builds, configures, packs into `container`, registers schemes and starts the first load.
  static RuntimeResult<std::shared_ptr<NativeWebview>> create(GtkContainer* container, WebviewAttributes attributes,
                                                              WebviewSetup setup);
  ~NativeWebview();
  NativeWebview(const NativeWebview&) = delete;
  NativeWebview& operator=(const NativeWebview&) = delete;

  WebKitWebView* webview() const { return webview_.get(); }
  GtkWidget* widget() const { return GTK_WIDGET(webview_.get()); }
  const std::string& label() const { return label_; }
  bool alive() const { return !destroyed_; }
  WebviewPlacement& placement() { return setup_.placement; }

  // Scripts (webview_scripts.cpp): queued until the first load commits, then run at once.
  void evaluate_script(std::string script, ScriptCallback callback = nullptr);
  // The framework's own scripts (channel messages, events, replies): gathered
  // over the loop's turn and evaluated as one script once its queue is
  // drained, in order, each in a try block of its own so that one that
  // throws does not stop the next. Any other evaluation runs the gathered
  // ones first. Only for scripts that are complete statements.
  void evaluate_coalesced(std::string script);
  // A call of the page function `function` (an expression naming it) with
  // the arguments of `arguments`, a JSON array text, gathered like the
  // scripts above. Consecutive calls of one function travel as data: the
  // engine reads ten thousand of them as JSON many times faster than as
  // script. Each call still runs in a try block of its own.
  void evaluate_coalesced_call(const std::string& function, std::string_view arguments);

  // Cookies (webview_cookies.cpp): wait for WebKit's answer by iterating GTK.
  RuntimeResult<std::vector<Cookie>> cookies_for_url(const std::string& url);
  RuntimeResult<std::vector<Cookie>> cookies();
  RuntimeResult<void> set_cookie(const Cookie& cookie);
  RuntimeResult<void> delete_cookie(const Cookie& cookie);

  // The page.
  void navigate(const std::string& url);
  void reload();
  void print();
  void set_zoom(double zoom);
  void set_background_color(std::optional<Rgba> color);
  void clear_all_browsing_data();
  std::string url() const;

  // The widget (webview_bounds.cpp). Bounds cross the interface in physical pixels.
  void show();
  void hide();
  void focus();
  int scale_factor() const;
  PhysicalPosition position() const;
  PhysicalSize size() const;
  // Moves and sizes the webview (logical pixels); only a webview in a fixed container moves.
  void set_logical_bounds(LogicalPosition position, LogicalSize size);
  // Takes the widget out of its container and fills `box` with it.
  void move_into(GtkBox* box);

 private:
  NativeWebview(std::string label, WebviewAttributes attributes, WebviewSetup setup);

  // Steps of create(), each in the file of its topic.
  void build(GtkContainer* container);                 // native_webview.cpp
  void apply_settings();                               // webview_settings.cpp
  void add_user_scripts();                             // webview_scripts.cpp
  void connect_page_signals();                         // webview_signals.cpp
  void connect_ipc();                                  // webview_signals.cpp
  void connect_drag_drop();                            // webview_drag_drop.cpp
  void connect_side_buttons();                         // webview_side_buttons.cpp
  void connect_edge_resizing();                        // webview_edge_resize.cpp
  void connect_downloads();                            // webview_downloads.cpp
  void connect_automation();                           // webview_automation.cpp
  void connect_permissions();                          // webview_permissions.cpp
  void load_first_page();                              // native_webview.cpp

  // Signal handlers with this object as user data.
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_close(WebKitWebView*, gpointer self);
  static void on_commit_runs_pending(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
  static void on_title(GObject*, GParamSpec*, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self);
  static void on_drag_data_received(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData*, guint info,
                                    guint time, gpointer self);
  static gboolean on_drag_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static gboolean on_drag_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint time, gpointer self);
  static void on_drag_leave(GtkWidget*, GdkDragContext*, guint time, gpointer self);
  static gboolean on_side_button(GtkWidget*, GdkEventButton*, gpointer self);
  static gboolean on_edge_press(GtkWidget*, GdkEvent*, gpointer self);
  static void on_download_started(WebKitWebContext*, WebKitDownload*, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer self);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer self);
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification*, gpointer self);
  static void on_initialize_notifications(WebKitWebContext*, gpointer self);

  // Keeps this object alive while a handler calls out to the core, which may close the webview.
  std::shared_ptr<NativeWebview> keep_alive() { return weak_from_this().lock(); }
  void connect(gpointer instance, const char* signal, GCallback callback);
  void run_script_now(std::string script, ScriptCallback callback);
  void initialize_notification_permissions();
  void decide(WebKitPermissionRequest* request, const std::string& origin, PermissionKind kind);
  void ask(WebKitPermissionRequest* request, const std::string& origin, PermissionKind kind);

  std::string label_;
  WebviewAttributes attributes_;
  WebviewSetup setup_;
  glib::GObjectPtr<WebKitWebView> webview_;
  glib::GObjectPtr<WebKitUserContentManager> content_manager_;
  bool destroyed_ = false;

  // Scripts evaluated before the first commit, in order; gone after it.
  struct PendingScript {
    std::string script;
    ScriptCallback callback;
    bool coalesced = false;
  };
  std::optional<std::vector<PendingScript>> pending_scripts_{std::in_place};
  // Coalesced scripts waiting for the end of the turn, already wrapped.
  std::string coalesced_;
  // The calls of one function gathered last, not yet written into coalesced_:
  // the function, and the JSON arguments arrays separated by commas.
  std::string call_function_;
  std::string call_arguments_;
  bool flush_scheduled_ = false;
  void flush_coalesced();
  void close_call_run();
  void schedule_flush();

  // The address of the document last committed in the main frame. Script
  // messages are judged by it: the webview's own URI moves to the requested
  // address as soon as a navigation starts, while the old document still
  // runs. Empty before the first commit.
  std::string committed_uri_;

  std::unique_ptr<OfflineRetry> offline_retry_;        // with an offline page and a schedule
  std::shared_ptr<PermissionMemory> permission_memory_;  // with a permission policy

  DragDropState drag_;
  guint uri_list_info_ = 2;  // the target info WebKit gives text/uri-list drops
  struct SideButtonClicks {
    unsigned button = 0;
    guint32 time = 0;
    int count = 0;
  } clicks_;

  // Last member: disconnected first, before anything the handlers use goes.
  std::vector<glib::SignalConnection> connections_;
};

}  // namespace veloro::runtime
