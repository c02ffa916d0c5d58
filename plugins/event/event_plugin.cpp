/*
 * Builds the plugin named "event" from two halves: the rendered page script and the handler of the
 * event command table.
 */
#include "plugins/event/event_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/event/event_commands.hpp"
#include "plugins/event/event_script.hpp"

namespace veloro::plugins {

PluginPtr event_plugin() {
  return PluginBuilder("event")
      .js_init_script(event::page_script(), true)
      .invoke_handler(event::event_commands().handler())
      .build();
}

}  // namespace veloro::plugins
