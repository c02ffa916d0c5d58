#pragma once
// The application builder and the built application.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/context.hpp"

namespace veloro {

class App;

using SetupHook = std::function<Result<void>(App& app)>;
using RunCallback = std::function<void(const AppHandle& app, const RunEvent& event)>;

// What the layers above the core contribute to every application: the
// built-in plugins in registration order, their managed state, the channel
// plugin and the rendering of the invoke initialization script.
struct BuiltinParts {
  std::function<std::vector<PluginPtr>()> plugins;
  std::function<void(const AppHandle&)> manage_state;
  std::function<PluginPtr()> channel_plugin;
  std::function<std::string(const std::string& invoke_key)> invoke_initialization_script;
  WebviewBridge bridge;
};

class AppBuilder {
 public:
  // A fresh invoke key and its rendered initialization script, empty plugin
  // store, a setup hook that does nothing.
  static AppBuilder create(BuiltinParts builtins);

  AppBuilder& plugin(PluginPtr plugin);
  AppBuilder& setup(SetupHook hook);
  AppBuilder& invoke_handler(InvokeHandler handler);
  AppBuilder& on_page_load(PageLoadHook hook);
  AppBuilder& register_uri_scheme_protocol(const std::string& scheme, UriSchemeProtocol protocol);
  AppBuilder& on_window_event(WindowEventListener listener);
  AppBuilder& on_webview_event(WebviewEventListener listener);
  AppBuilder& on_menu_event(MenuEventListener listener);
  // Offered every channel message before it reaches its page (see ChannelInterceptor).
  AppBuilder& channel_interceptor(ChannelInterceptor interceptor);
  AppBuilder& any_thread(bool any_thread);
  // HTML shown when a main-frame page cannot be reached for lack of network.
  AppBuilder& offline_page(OfflinePage page);
  // Retries the address the offline page stands in for, on this schedule.
  AppBuilder& offline_retry(runtime::RetrySchedule schedule = {});
  // Answers the permission requests of every webview's pages.
  AppBuilder& permissions(runtime::PermissionPolicy policy);
  template <class T>
  AppBuilder& manage(T value) {
    state_->manage(std::move(value));
    return *this;
  }

  // The build sequence: manager, runtime, handle, built-in plugins, managed
  // state, channel plugin, then every plugin of the store initialised in order.
  Result<App> build(Context context);
  // build, then App::run with a callback that does nothing; returns only with a build error.
  Result<void> run(Context context);

  const std::string& invoke_key() const { return invoke_key_; }
  const std::string& invoke_initialization_script() const { return invoke_initialization_script_; }
  const PluginStore& plugin_store() const { return plugins_; }

 private:
  BuiltinParts builtins_;
  std::string invoke_key_;
  std::string invoke_initialization_script_;
  SetupHook setup_;
  InvokeHandler invoke_handler_;
  PageLoadHook page_load_hook_;
  PluginStore plugins_;
  std::map<std::string, std::shared_ptr<UriSchemeProtocol>> uri_scheme_protocols_;
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
  std::vector<WindowEventListener> window_event_listeners_;
  std::vector<WebviewEventListener> webview_event_listeners_;
  std::vector<MenuEventListener> menu_event_listeners_;
  ChannelInterceptor channel_interceptor_;
  bool any_thread_ = false;
  OfflinePage offline_page_;
  std::optional<runtime::RetrySchedule> offline_retry_;
  std::optional<runtime::PermissionPolicy> permissions_;
};

class App {
 public:
  App(runtime::Runtime runtime, AppHandle handle, SetupHook setup)
      : runtime_(std::move(runtime)), handle_(std::move(handle)), setup_(std::move(setup)) {}

  const AppHandle& handle() const { return handle_; }

  // Hands the main thread to the event loop; the process exits when it ends.
  [[noreturn]] void run(RunCallback callback);
  // The same, returning the loop's exit code instead of ending the process.
  int run_return(RunCallback callback);

 private:
  void on_run_event(const runtime::RunEvent& event, const RunCallback& callback);
  void run_setup();

  runtime::Runtime runtime_;
  AppHandle handle_;
  SetupHook setup_;
  bool setup_done_ = false;
};

// Builds the generated context on a thread named "generated veloro context
// creation" with an 8 MiB stack and waits for it. A failure to start the
// thread is fatal. Every abnormal end of the thread (an exception, a fatal
// error, which prints its own message first, a terminate, a thread exit)
// prints "the generated Veloro `Context` panicked during creation" and exits
// with 101.
Context build_context_on_thread(const std::function<Context()>& make_context);

// Initialises one plugin: its configuration value (null when none), then its
// initialize; failures become PluginInitialization errors.
Result<void> initialize_plugin(Plugin& plugin, const AppHandle& app);

}  // namespace veloro
