#pragma once
// The application manager: the one shared object behind every handle,
// window and webview. It owns the compiled-in context and everything that is
// per application: the plugin store, managed state, the resource table, the
// registries of windows and webviews by label, the URI scheme protocols and
// the hooks handed over by the builder.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/context.hpp"
#include "core/plugin/plugin_store.hpp"
#include "core/state/resource_table.hpp"
#include "core/state/state_registry.hpp"
#include "core/webview/uri_scheme.hpp"
#include "core/window/window.hpp"
#include "runtime/webview/webview_attributes.hpp"

namespace veloro {

class ListenerRegistry;

using InvokeHandler = std::function<bool(CommandCall&)>;
using PageLoadHook = std::function<void(const Webview&, const PageLoadPayload&)>;
using WindowEventListener = std::function<void(const Window&, const WindowEvent&)>;
using MenuEventListener = std::function<void(const AppHandle&, const MenuEvent&)>;
using WindowMenuEventListener = std::function<void(const Window&, const MenuEvent&)>;
// Events of child webviews (drags over them), before their pages hear them.
using WebviewEventListener = std::function<void(const Webview&, const WebviewEvent&)>;

// A channel message as the interceptor sees it: JSON text, or raw bytes.
using ChannelMessageView = std::variant<std::string_view, std::span<const uint8_t>>;
// Offered every message of a numbered channel, with its channel id and its
// number, before it reaches the page; true takes the message and the page
// never receives it (its number is spent all the same). Called on the
// sending thread, which may be any thread.
using ChannelInterceptor =
    std::function<bool(const Webview&, uint32_t channel_id, uint64_t index, const ChannelMessageView& body)>;

// A webview's own callbacks, given when it is created. Both run on the main
// thread. `navigation` is asked first, before any plugin: false blocks the
// navigation and no plugin is asked. `page_load` hears every page load after
// the application's hook and the plugins, also once the webview has left the
// registry (while a handle on it lives).
struct WebviewCallbacks {
  std::function<bool(const std::string& url)> navigation;
  PageLoadHook page_load;
};

// Options the bridge needs to render a webview's document-start scripts.
struct WebviewScriptOptions {
  std::string label;
  std::string window_label;
  bool use_https_scheme = false;
};

// What the bridge layer contributes to every webview: its document-start
// scripts (bridge and plugin scripts, in injection order), the "ipc" scheme
// handler, the script-message fallback handler and the zoom-hotkeys script.
struct WebviewBridge {
  std::function<std::vector<runtime::InitScript>(const AppHandle&, const WebviewScriptOptions&)> scripts;
  std::function<runtime::SchemeHandler(const AppHandle&)> ipc_scheme;
  // Which "ipc" request bodies are read at all.
  std::function<runtime::BodyGate(const AppHandle&)> ipc_body_gate;
  std::function<std::function<void(runtime::SchemeRequest)>(const AppHandle&, const std::string& webview_label)>
      ipc_messages;
  std::string zoom_hotkeys_script;
  // Injected first, into every frame of every webview, whatever `scripts`
  // holds: requests that would crash the engine never leave a page.
  std::string body_guard_script;
};

// HTML shown in place of a main-frame page that could not be reached, or
// nothing to keep WebKit's own error page.
using OfflinePage = std::function<std::optional<std::string>(const std::string& failing_url)>;

// What the builder hands to the manager.
struct ManagerParts {
  WebviewBridge bridge;
  OfflinePage offline_page;
  std::optional<runtime::RetrySchedule> offline_retry;
  std::optional<runtime::PermissionPolicy> permissions;
  PluginStore plugins;
  InvokeHandler invoke_handler;
  PageLoadHook page_load_hook;
  std::map<std::string, std::shared_ptr<UriSchemeProtocol>> uri_scheme_protocols;
  std::shared_ptr<StateRegistry> state;
  std::vector<WindowEventListener> window_event_listeners;
  std::vector<WebviewEventListener> webview_event_listeners;
  std::vector<MenuEventListener> menu_event_listeners;
  ChannelInterceptor channel_interceptor;
  std::string invoke_initialization_script;
  std::string invoke_key;
};

class AppManager {
 public:
  AppManager(Context context, ManagerParts parts);
  ~AppManager();

  const Context& context() const { return context_; }
  const config::Config& config() const { return context_.config; }

  // Runs `f` with the plugin store locked: for changing the store only.
  // Plugin code never runs under this lock (see `plugin_list`).
  template <class F>
  decltype(auto) with_plugins(F&& f) {
    std::lock_guard lock(plugins_mutex_);
    return f(plugins_);
  }
  // The plugins in store order, copied under the lock. Callers run plugin
  // code on the copy with the lock released, so a command, a navigation or a
  // page-load hook may create windows (which gathers every plugin's page
  // script) or register plugins without deadlocking on the store.
  std::vector<PluginPtr> plugin_list();
  PluginPtr find_plugin(std::string_view name);

  StateRegistry& state() const { return *state_; }
  ResourceTable& resources() { return resources_; }
  ListenerRegistry& listeners() { return *listeners_; }

  // Registries by label; listing order is not defined.
  std::optional<Window> get_window(const std::string& label) const;
  std::vector<Window> windows() const;
  std::optional<Webview> get_webview(const std::string& label) const;
  std::vector<Webview> webviews() const;
  bool has_window(const std::string& label) const;
  bool has_webview(const std::string& label) const;
  void insert_window(const Window& window);
  void insert_webview(const Webview& webview);
  // Removes the window and the webviews it hosts.
  void remove_window(const std::string& label);
  // Removes one webview; false when it was not there.
  bool remove_webview(const std::string& label);

  // Replaces an earlier handler of the same scheme; webviews created later get it.
  void register_uri_scheme_protocol(const std::string& scheme, std::shared_ptr<UriSchemeProtocol> protocol);
  std::map<std::string, std::shared_ptr<UriSchemeProtocol>> uri_scheme_protocols() const;
  bool has_uri_scheme_protocol(const std::string& scheme) const;

  const std::string& invoke_key() const { return invoke_key_; }
  const std::string& invoke_initialization_script() const { return invoke_initialization_script_; }
  const InvokeHandler& invoke_handler() const { return invoke_handler_; }
  const WebviewBridge& bridge() const { return bridge_; }
  const OfflinePage& offline_page() const { return offline_page_; }
  const std::optional<runtime::RetrySchedule>& offline_retry() const { return offline_retry_; }
  const std::optional<runtime::PermissionPolicy>& permissions() const { return permissions_; }
  const PageLoadHook& page_load_hook() const { return page_load_hook_; }
  const std::vector<WindowEventListener>& window_event_listeners() const { return window_event_listeners_; }
  const std::vector<WebviewEventListener>& webview_event_listeners() const { return webview_event_listeners_; }
  const std::vector<MenuEventListener>& menu_event_listeners() const { return menu_event_listeners_; }
  const ChannelInterceptor& channel_interceptor() const { return channel_interceptor_; }

  // The application menu: shown by windows without a menu of their own.
  std::shared_ptr<runtime::menu::MenuNode> app_menu() const;
  std::shared_ptr<runtime::menu::MenuNode> exchange_app_menu(std::shared_ptr<runtime::menu::MenuNode> menu);
  // Listeners of the menu activations of one window, by window label.
  void add_window_menu_listener(const std::string& window_label, WindowMenuEventListener listener);
  std::vector<std::pair<std::string, WindowMenuEventListener>> window_menu_listeners() const;

  // The application URL: the frontend URL, or "veloro://localhost".
  std::string app_url() const;

 private:
  Context context_;
  std::mutex plugins_mutex_;
  PluginStore plugins_;
  std::shared_ptr<StateRegistry> state_;
  ResourceTable resources_{"poisoned window manager"};
  std::unique_ptr<ListenerRegistry> listeners_;

  mutable std::mutex windows_mutex_;
  std::map<std::string, Window> windows_;
  mutable std::mutex webviews_mutex_;
  std::map<std::string, Webview> webviews_;

  mutable std::mutex schemes_mutex_;
  std::map<std::string, std::shared_ptr<UriSchemeProtocol>> uri_scheme_protocols_;

  WebviewBridge bridge_;
  OfflinePage offline_page_;
  std::optional<runtime::RetrySchedule> offline_retry_;
  std::optional<runtime::PermissionPolicy> permissions_;
  InvokeHandler invoke_handler_;
  PageLoadHook page_load_hook_;
  std::vector<WindowEventListener> window_event_listeners_;
  std::vector<WebviewEventListener> webview_event_listeners_;
  std::vector<MenuEventListener> menu_event_listeners_;
  ChannelInterceptor channel_interceptor_;
  mutable std::mutex menus_mutex_;
  std::shared_ptr<runtime::menu::MenuNode> app_menu_;
  std::vector<std::pair<std::string, WindowMenuEventListener>> window_menu_listeners_;
  std::string invoke_initialization_script_;
  std::string invoke_key_;
};

}  // namespace veloro
