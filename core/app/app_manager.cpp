/*
 * Keeps the application's shared registries and hands out copies of what they hold. Windows,
 * webviews, URI schemes, menus and plugins each have a mutex of their own, and lookups copy their
 * result under it, so callers iterate or run callbacks with the lock released. No method here
 * takes one of these mutexes while holding another, which leaves no lock order to respect. The
 * hooks taken from the builder are set in the constructor and not changed here afterwards.
 */
#include "core/app/app_manager.hpp"

#include "core/events/listener_registry.hpp"

namespace veloro {

// Members are initialised in the order the class declares them, not the order listed here; this is
// harmless because each one moves a different field out of parts. A null state is replaced by a
// new registry, so state() can dereference its pointer without a check.
AppManager::AppManager(Context context, ManagerParts parts)
    : context_(std::move(context)),
      plugins_(std::move(parts.plugins)),
      state_(parts.state ? std::move(parts.state) : std::make_shared<StateRegistry>()),
      listeners_(std::make_unique<ListenerRegistry>()),
      uri_scheme_protocols_(std::move(parts.uri_scheme_protocols)),
      bridge_(std::move(parts.bridge)),
      offline_page_(std::move(parts.offline_page)),
      offline_retry_(std::move(parts.offline_retry)),
      permissions_(std::move(parts.permissions)),
      invoke_handler_(std::move(parts.invoke_handler)),
      page_load_hook_(std::move(parts.page_load_hook)),
      window_event_listeners_(std::move(parts.window_event_listeners)),
      webview_event_listeners_(std::move(parts.webview_event_listeners)),
      menu_event_listeners_(std::move(parts.menu_event_listeners)),
      channel_interceptor_(std::move(parts.channel_interceptor)),
      invoke_initialization_script_(std::move(parts.invoke_initialization_script)),
      invoke_key_(std::move(parts.invoke_key)) {
  // Binding waits for the constructor body, when all members exist.
  listeners_->bind(this);
}

// Defined here because the header only forward-declares ListenerRegistry, and unique_ptr needs the
// complete type to delete it.
AppManager::~AppManager() = default;

std::optional<Window> AppManager::get_window(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  auto it = windows_.find(label);
  if (it == windows_.end()) return std::nullopt;
  return it->second;
}

std::vector<Window> AppManager::windows() const {
  std::lock_guard lock(windows_mutex_);
  std::vector<Window> result;
  for (const auto& [label, window] : windows_) result.push_back(window);
  return result;
}

std::optional<Webview> AppManager::get_webview(const std::string& label) const {
  std::lock_guard lock(webviews_mutex_);
  auto it = webviews_.find(label);
  if (it == webviews_.end()) return std::nullopt;
  return it->second;
}

std::vector<Webview> AppManager::webviews() const {
  std::lock_guard lock(webviews_mutex_);
  std::vector<Webview> result;
  for (const auto& [label, webview] : webviews_) result.push_back(webview);
  return result;
}

bool AppManager::has_window(const std::string& label) const {
  std::lock_guard lock(windows_mutex_);
  return windows_.contains(label);
}

bool AppManager::has_webview(const std::string& label) const {
  std::lock_guard lock(webviews_mutex_);
  return webviews_.contains(label);
}

std::shared_ptr<runtime::menu::MenuNode> AppManager::app_menu() const {
  std::lock_guard lock(menus_mutex_);
  return app_menu_;
}

std::shared_ptr<runtime::menu::MenuNode> AppManager::exchange_app_menu(std::shared_ptr<runtime::menu::MenuNode> menu) {
  std::lock_guard lock(menus_mutex_);
  // After the swap the parameter holds the previous menu, which is null on the first call. Passing
  // null removes the application menu.
  std::swap(app_menu_, menu);
  return menu;
}

void AppManager::add_window_menu_listener(const std::string& window_label, WindowMenuEventListener listener) {
  std::lock_guard lock(menus_mutex_);
  window_menu_listeners_.emplace_back(window_label, std::move(listener));
}

std::vector<std::pair<std::string, WindowMenuEventListener>> AppManager::window_menu_listeners() const {
  std::lock_guard lock(menus_mutex_);
  return window_menu_listeners_;
}

void AppManager::insert_window(const Window& window) {
  std::lock_guard lock(windows_mutex_);
  // emplace keeps an existing entry, so a duplicate label changes nothing; the creation code
  // checks for duplicates beforehand.
  windows_.emplace(window.label(), window);
}

void AppManager::insert_webview(const Webview& webview) {
  std::lock_guard lock(webviews_mutex_);
  webviews_.emplace(webview.label(), webview);
}

// The three registries are locked one after another, so another thread may briefly see the window
// gone while its webviews are still listed.
void AppManager::remove_window(const std::string& label) {
  {
    std::lock_guard lock(windows_mutex_);
    windows_.erase(label);
  }
  {
    // A later window of the same label starts without them.
    std::lock_guard lock(menus_mutex_);
    std::erase_if(window_menu_listeners_, [&](const auto& entry) { return entry.first == label; });
  }
  std::lock_guard lock(webviews_mutex_);
  // Matches on the hosting window's label, not the webview's own: removing "main" also drops a
  // webview "side" that it hosts.
  std::erase_if(webviews_, [&](const auto& entry) { return entry.second.window_label() == label; });
}

void AppManager::register_uri_scheme_protocol(const std::string& scheme, std::shared_ptr<UriSchemeProtocol> protocol) {
  std::lock_guard lock(schemes_mutex_);
  uri_scheme_protocols_[scheme] = std::move(protocol);
}

std::map<std::string, std::shared_ptr<UriSchemeProtocol>> AppManager::uri_scheme_protocols() const {
  std::lock_guard lock(schemes_mutex_);
  return uri_scheme_protocols_;
}

bool AppManager::has_uri_scheme_protocol(const std::string& scheme) const {
  std::lock_guard lock(schemes_mutex_);
  return uri_scheme_protocols_.contains(scheme);
}

std::string AppManager::app_url() const {
  const auto& dist = context_.config.frontend_dist;
  if (dist.kind == config::FrontendDist::Kind::Url) return dist.value;
  return "veloro://localhost";
}

bool AppManager::remove_webview(const std::string& label) {
  std::lock_guard lock(webviews_mutex_);
  return webviews_.erase(label) > 0;
}

std::vector<PluginPtr> AppManager::plugin_list() {
  std::lock_guard lock(plugins_mutex_);
  return plugins_.plugins();
}

// Scans in store order, so the first plugin of that name wins; null when there is none.
PluginPtr AppManager::find_plugin(std::string_view name) {
  std::lock_guard lock(plugins_mutex_);
  for (const auto& plugin : plugins_.plugins()) {
    if (plugin->name() == name) return plugin;
  }
  return nullptr;
}

}  // namespace veloro
