/*
 * Collects an application's hooks, plugins and settings in a builder, turns them into an App
 * around one shared manager and a runtime, and drives that App's event loop. Setters only store
 * values; build moves most of them into the manager, creates the runtime and then initialises the
 * plugins. Windows and the setup hook wait until the loop reports Ready. Errors before the loop
 * are returned as Result, while errors during setup end in fatal. A separate helper builds the
 * Context on a thread with a larger stack, and a failure there ends the process.
 */
#include "core/app/app_builder.hpp"

#include <pthread.h>

#include <cstdio>
#include <exception>

#include "core/app/env.hpp"
#include "core/app/invoke_key.hpp"
#include "core/app/lifecycle.hpp"
#include "runtime/application_identity.hpp"
#include "runtime/fatal.hpp"

namespace veloro {

AppBuilder AppBuilder::create(BuiltinParts builtins) {
  // The script is generated from the same key that build later hands to the manager, so the key
  // must exist first and the two must stay paired. The setup and invoke handler defaults do
  // nothing, so a builder without either hook still has something callable in both places.
  AppBuilder builder;
  builder.builtins_ = std::move(builtins);
  builder.invoke_key_ = generate_invoke_key();
  if (builder.builtins_.invoke_initialization_script) {
    builder.invoke_initialization_script_ = builder.builtins_.invoke_initialization_script(builder.invoke_key_);
  }
  builder.setup_ = [](App&) -> Result<void> { return {}; };
  builder.invoke_handler_ = [](CommandCall&) { return false; };
  return builder;
}

AppBuilder& AppBuilder::plugin(PluginPtr plugin) {
  // Only stored here: initialize runs in the last pass of build, once a handle and the managed
  // state exist.
  plugins_.register_plugin(std::move(plugin));
  return *this;
}
AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}
AppBuilder& AppBuilder::on_page_load(PageLoadHook hook) {
  page_load_hook_ = std::move(hook);
  return *this;
}
AppBuilder& AppBuilder::register_uri_scheme_protocol(const std::string& scheme, UriSchemeProtocol protocol) {
  // A second registration under the same scheme replaces the first, whereas the event listeners
  // below accumulate in registration order.
  uri_scheme_protocols_[scheme] = std::make_shared<UriSchemeProtocol>(std::move(protocol));
  return *this;
}
AppBuilder& AppBuilder::on_window_event(WindowEventListener listener) {
  window_event_listeners_.push_back(std::move(listener));
  return *this;
}
AppBuilder& AppBuilder::on_webview_event(WebviewEventListener listener) {
  webview_event_listeners_.push_back(std::move(listener));
  return *this;
}
AppBuilder& AppBuilder::channel_interceptor(ChannelInterceptor interceptor) {
  channel_interceptor_ = std::move(interceptor);
  return *this;
}
AppBuilder& AppBuilder::on_menu_event(MenuEventListener listener) {
  menu_event_listeners_.push_back(std::move(listener));
  return *this;
}
AppBuilder& AppBuilder::offline_page(OfflinePage page) {
  offline_page_ = std::move(page);
  return *this;
}
AppBuilder& AppBuilder::offline_retry(runtime::RetrySchedule schedule) {
  offline_retry_ = std::move(schedule);
  return *this;
}
AppBuilder& AppBuilder::permissions(runtime::PermissionPolicy policy) {
  permissions_ = std::move(policy);
  return *this;
}
AppBuilder& AppBuilder::any_thread(bool any_thread) {
  any_thread_ = any_thread;
  return *this;
}

Result<void> initialize_plugin(Plugin& plugin, const AppHandle& app) {
  const auto& plugins = app.context().config.plugins;
  auto it = plugins.find(std::string(plugin.name()));
  // A plugin without an entry in the config's plugins map is still initialised, with a JSON null
  // as its configuration, so its initialize has to accept null.
  nlohmann::json value = it == plugins.end() ? nlohmann::json(nullptr) : it->second;
  auto initialized = plugin.initialize(app, value);
  if (!initialized) {
    return std::unexpected(Error::plugin_initialization(std::string(plugin.name()), initialized.error().message()));
  }
  return {};
}

Result<void> AppHandle::plugin(PluginPtr plugin) const {
  // Initialised before it is stored, so a plugin that fails never enters the store. The order also
  // matters because the pointer is moved away on the next line.
  if (auto initialized = initialize_plugin(*plugin, *this); !initialized) return initialized;
  manager_->with_plugins([&](PluginStore& store) { store.register_plugin(std::move(plugin)); });
  return {};
}

Result<App> AppBuilder::build(Context context) {
  // Copied out now because the context is moved into the manager below, before these values are
  // used.
  bool gtk_app_id = context.config.enable_gtk_app_id;
  std::string identifier = context.config.identifier;
  std::optional<std::string> product_name = context.config.product_name;

  ManagerParts parts;
  // The hooks, listeners and plugins are moved out, so a builder is good for one build; the
  // bridge, state, script and key are copied.
  parts.bridge = builtins_.bridge;
  parts.offline_page = std::move(offline_page_);
  parts.offline_retry = std::move(offline_retry_);
  parts.permissions = std::move(permissions_);
  parts.plugins = std::move(plugins_);
  parts.invoke_handler = std::move(invoke_handler_);
  parts.page_load_hook = std::move(page_load_hook_);
  parts.uri_scheme_protocols = std::move(uri_scheme_protocols_);
  parts.state = state_;
  parts.window_event_listeners = std::move(window_event_listeners_);
  parts.webview_event_listeners = std::move(webview_event_listeners_);
  parts.menu_event_listeners = std::move(menu_event_listeners_);
  parts.channel_interceptor = std::move(channel_interceptor_);
  parts.invoke_initialization_script = invoke_initialization_script_;
  parts.invoke_key = invoke_key_;
  auto manager = std::make_shared<AppManager>(std::move(context), std::move(parts));

  std::optional<std::string> application_id;
  if (gtk_app_id) application_id = identifier;
  runtime::name_application(identifier, product_name);
  runtime::Runtime runtime = runtime::Runtime::create(application_id, any_thread_);

  // Menu activations reach the loop as user messages; the menu layer calls
  // this forwarder. It is installed once per process.
  install_menu_event_forwarder(runtime.handle());

  auto event_loop = std::make_shared<EventLoopRecord>();
  // Provisional: run and run_return overwrite this with the thread that actually enters the loop.
  event_loop->main_thread_id = std::this_thread::get_id();
  AppHandle handle(runtime.handle(), manager, event_loop);
  App app(std::move(runtime), handle, std::move(setup_));

  if (builtins_.plugins) {
    // These plugins are first initialised before Env and the built-in state are added below, while
    // the channel plugin comes after both. The first failure abandons the build.
    for (auto& plugin : builtins_.plugins()) {
      if (auto added = handle.plugin(std::move(plugin)); !added) return std::unexpected(added.error());
    }
  }

  handle.manage(Env::from_process());
  if (builtins_.manage_state) builtins_.manage_state(handle);

  if (builtins_.channel_plugin) {
    if (auto added = handle.plugin(builtins_.channel_plugin()); !added) return std::unexpected(added.error());
  }

  // Every plugin of the store once more, in store order: setups run only the
  // first time; this pass refreshes handles and re-registers schemes, and is
  // the first initialisation of plugins registered on the builder.
  for (const auto& plugin : manager->plugin_list()) {
    if (auto initialized = initialize_plugin(*plugin, handle); !initialized) return std::unexpected(initialized.error());
  }
  return app;
}

Result<void> AppBuilder::run(Context context) {
  auto app = build(std::move(context));
  if (!app) return std::unexpected(app.error());
  app->run([](const AppHandle&, const RunEvent&) {});
}

void App::run(RunCallback callback) {
  {
    // The lock is confined to this block, so it is released before the loop starts and other users
    // of the record are not blocked for the loop's whole life. The callback below captures this,
    // so the App must not be moved or destroyed while the loop runs.
    std::lock_guard lock(handle_.event_loop()->mutex);
    handle_.event_loop()->main_thread_id = std::this_thread::get_id();
  }
  runtime_.run([this, callback = std::move(callback)](runtime::RunEvent event) { on_run_event(event, callback); });
}

int App::run_return(RunCallback callback) {
  {
    // Same steps as run, but the loop's exit code comes back to the caller.
    std::lock_guard lock(handle_.event_loop()->mutex);
    handle_.event_loop()->main_thread_id = std::this_thread::get_id();
  }
  return runtime_.run_return(
      [this, callback = std::move(callback)](runtime::RunEvent event) { on_run_event(event, callback); });
}

void App::run_setup() {
  setup_done_ = true;
  AppManager& manager = handle_.manager();
  for (const auto& window : manager.config().windows) {
    // Windows configured with create set to false are left for the application to open itself.
    if (!window.create) continue;
    if (auto created = create_window(handle_, window); !created) {
      fatal("Failed to setup app: " + created.error().message());
    }
  }
  if (manager.context().assets) const_cast<AssetStore&>(*manager.context().assets).setup();
  // The hook runs after the configured windows are created, so it can look them up. Taking it out
  // of the member means it cannot run twice.
  if (auto hook = std::exchange(setup_, nullptr)) {
    if (auto result = hook(*this); !result) {
      fatal("Failed to setup app: " + Error::setup(result.error().message()).message());
    }
  }
}

void App::on_run_event(const runtime::RunEvent& event, const RunCallback& callback) {
  // On Ready, setup comes first, so the callback already finds the configured windows. On Exit,
  // resources are cleared last, so the callback can still use them.
  if (std::holds_alternative<runtime::run_event::Ready>(event)) run_setup();
  deliver_run_event(handle_, event, callback);
  if (std::holds_alternative<runtime::run_event::Exit>(event)) clear_resources(handle_);
}

namespace {

// Lives on the stack of build_context_on_thread and is borrowed by the thread; result stays empty
// until make has returned.
struct ContextJob {
  const std::function<Context()>* make;
  std::optional<Context> result;
};

constexpr const char* kContextPanicked = "the generated Veloro `Context` panicked during creation";

// Every abnormal end of the context thread goes through here: the line, then 101.
[[noreturn]] void context_panicked() { fatal_exit(kContextPanicked, 101); }

// True only in the context thread's own copy, which lets the process-wide terminate handler tell
// that thread from the others.
thread_local bool on_context_thread = false;
std::terminate_handler previous_terminate = nullptr;

// Installed while the context is built: a terminate on the context thread (an
// exception leaving a noexcept function, one thrown during unwinding) is a
// failure of that thread, not an abort.
void terminate_on_context_thread() {
  if (on_context_thread) context_panicked();
  // Other threads keep the behaviour they had before. The abort covers a missing previous handler,
  // since a terminate handler must not return.
  if (previous_terminate) previous_terminate();
  std::abort();
}

void* build_context(void* data) {
  auto* job = static_cast<ContextJob*>(data);
  on_context_thread = true;
  // A fatal error raised while building prints its own message first.
  ScopedFatalExit fatal_scope(kContextPanicked, 101);
  try {
    job->result = (*job->make)();
  } catch (...) {
    // Also catches the forced unwinding of pthread_exit: the process ends here.
    context_panicked();
  }
  return nullptr;
}

}  // namespace

Context build_context_on_thread(const std::function<Context()>& make_context) {
  ContextJob job{&make_context, std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  // Installed before the thread exists so that its whole run is covered, and put back only after
  // the join.
  previous_terminate = std::set_terminate(terminate_on_context_thread);
  int created = pthread_create(&thread, &attributes, build_context, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal("unable to create thread with 8MiB stack");
  // Thread names are limited to 15 bytes; the full name is kept for readers.
  pthread_setname_np(thread, std::string("generated veloro context creation").substr(0, 15).c_str());
  // The thread writes into job on this stack frame, so the function must not go on before it has
  // ended; the join also makes result readable here.
  pthread_join(thread, nullptr);
  std::set_terminate(previous_terminate);
  // Guards the dereference below in case the thread ended without storing a context.
  if (!job.result) context_panicked();
  return std::move(*job.result);
}

}  // namespace veloro
