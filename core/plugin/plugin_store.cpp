/*
 * Keeps plugins in registration order and looks them up by name with a linear scan.
 */
#include "core/plugin/plugin_store.hpp"

#include <algorithm>

namespace veloro {

void PluginStore::register_plugin(PluginPtr plugin) {
  std::string_view name = plugin->name();
  // Replacing moves a plugin to the end: registering a new b in [a, b, c] gives [a, c, b].
  std::erase_if(plugins_, [&](const PluginPtr& existing) { return existing->name() == name; });
  plugins_.push_back(std::move(plugin));
}

// The returned pointer is not owning; nullptr means no such plugin.
Plugin* PluginStore::find(std::string_view name) const {
  for (const auto& plugin : plugins_) {
    if (plugin->name() == name) return plugin.get();
  }
  return nullptr;
}

}  // namespace veloro
