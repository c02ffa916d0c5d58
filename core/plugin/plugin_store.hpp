#pragma once
// An ordered list of plugins with unique names. Registering a plugin removes
// every plugin of the same name and appends the new one.
#include <string_view>
#include <vector>

#include "core/plugin/plugin.hpp"

namespace veloro {

class PluginStore {
 public:
  void register_plugin(PluginPtr plugin);
  Plugin* find(std::string_view name) const;
  const std::vector<PluginPtr>& plugins() const { return plugins_; }
  std::vector<PluginPtr>& plugins() { return plugins_; }

 private:
  std::vector<PluginPtr> plugins_;
};

}  // namespace veloro
