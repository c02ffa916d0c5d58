#include "plugins/event/event_plugin.hpp"

#include "core/plugin_builder.hpp"
#include "ipc/page_scripts.hpp"
#include "plugins/event/event_commands.hpp"

namespace veloro::plugins {

PluginPtr event_plugin() {
  return PluginBuilder("event")
      .js_init_script(ipc::event_plugin_script(), true)
      .invoke_handler(event::event_commands().handler())
      .build();
}

}  // namespace veloro::plugins
