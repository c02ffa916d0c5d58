#include "plugins/menu/menu_plugin.hpp"

#include "core/plugin/plugin_builder.hpp"
#include "plugins/menu/menu_channels.hpp"
#include "plugins/menu/menu_commands.hpp"

namespace veloro::plugins {

namespace {

// An activated item whose id has a channel: the id goes to it as a JSON string.
void deliver_activation(const AppHandle& app, const RunEvent& event) {
  const auto* activation = std::get_if<run_event::Menu>(&event);
  if (!activation) return;
  auto* channels = app.try_state<menu::MenuChannels>();
  if (!channels) return;
  if (auto channel = channels->find(activation->event.id)) (void)channel->send_json(activation->event.id);
}

}  // namespace

PluginPtr menu_plugin() {
  return PluginBuilder("menu")
      .setup([](const AppHandle& app, const nlohmann::json&) -> Result<void> {
        app.manage(menu::MenuChannels{});
        return {};
      })
      .invoke_handler(menu::menu_commands().handler())
      .on_event(deliver_activation)
      .build();
}

}  // namespace veloro::plugins
