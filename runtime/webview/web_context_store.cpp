/*
 * Hands out web contexts from a map keyed by data directory, creating one at the first request for
 * a key. Acquiring also records the webview's label and works out which schemes its caller has
 * still to register; releasing removes only the label. One mutex guards the map, and both sit in a
 * shared block so that release callables can check whether the store still exists.
 */
#include "runtime/webview/web_context_store.hpp"

#include <cstring>

#include "runtime/glib/object_watch.hpp"

namespace veloro::runtime {

bool automation_requested(const char* environment_value) {
  return environment_value != nullptr && std::strcmp(environment_value, "true") == 0;
}

namespace {

glib::GObjectPtr<WebKitWebContext> create_unwatched_web_context(const std::optional<std::string>& data_directory) {
  if (!data_directory) return glib::adopt_gobject(webkit_web_context_new());
  const char* directory = data_directory->c_str();
  auto manager = glib::adopt_gobject(webkit_website_data_manager_new(
      "base-data-directory", directory, "base-cache-directory", directory, nullptr));
  auto context = glib::adopt_gobject(webkit_web_context_new_with_website_data_manager(manager.get()));
  glib::GCharPtr cookies(g_build_filename(directory, "cookies", nullptr));
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager.get()),
                                               cookies.get(), WEBKIT_COOKIE_PERSISTENT_STORAGE_TEXT);
  return context;
}

}  // namespace

glib::GObjectPtr<WebKitWebContext> create_web_context(const std::optional<std::string>& data_directory) {
  auto context = create_unwatched_web_context(data_directory);
  glib::watch_object(G_OBJECT(context.get()), "WebKitWebContext of " + (data_directory ? "\"" + *data_directory + "\""
                                                                                      : std::string("no data directory")));
  return context;
}

WebContextStore::Lease WebContextStore::acquire(const std::optional<std::string>& data_directory,
                                                const std::string& label, bool automation,
                                                const std::vector<std::string>& schemes) {
  // Held through creation too, so two callers with the same directory cannot each build a context.
  std::lock_guard lock(shared_->mutex);
  auto& entries = shared_->entries;
  // No directory is a key of its own, and paths compare as text: "/data" and "/data/" get separate
  // contexts.
  auto it = entries.find(data_directory);
  if (it == entries.end()) {
    Entry entry;
    entry.context = create_web_context(data_directory);
    // WebKit lets one context per process be automated: the first.
    entry.automation = automation && entries.empty();
    // Entries are never erased, so the map is empty only for the first context. If that one was
    // acquired without automation, no later one gets it.
    if (entry.automation) webkit_web_context_set_automation_allowed(entry.context.get(), TRUE);
    it = entries.emplace(data_directory, std::move(entry)).first;
  }
  Entry& entry = it->second;
  entry.labels.insert(label);
  Lease lease{entry.context, entry.automation, {}};
  for (const auto& scheme : schemes) {
    // insert() reports true only for a scheme new to this context: after a first request for "app"
    // and "img", one for "app" and "doc" leases just "doc".
    if (entry.schemes.insert(scheme).second) lease.schemes.push_back(scheme);
  }
  return lease;
}

void WebContextStore::release(const std::optional<std::string>& data_directory, const std::string& label) {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->entries.find(data_directory);
  if (it != shared_->entries.end()) it->second.labels.erase(label);
}

std::move_only_function<void()> WebContextStore::releaser(std::optional<std::string> data_directory, std::string label) {
  return [weak = std::weak_ptr<Shared>(shared_), data_directory = std::move(data_directory),
          label = std::move(label)] {
    // Declared before the lock, so the mutex is unlocked before this pointer can free the block
    // that holds it.
    auto shared = weak.lock();
    if (!shared) return;
    std::lock_guard lock(shared->mutex);
    auto it = shared->entries.find(data_directory);
    if (it != shared->entries.end()) it->second.labels.erase(label);
  };
}

size_t WebContextStore::size() {
  std::lock_guard lock(shared_->mutex);
  return shared_->entries.size();
}

std::set<std::string> WebContextStore::labels(const std::optional<std::string>& data_directory) {
  std::lock_guard lock(shared_->mutex);
  auto it = shared_->entries.find(data_directory);
  return it == shared_->entries.end() ? std::set<std::string>{} : it->second.labels;
}

}  // namespace veloro::runtime
