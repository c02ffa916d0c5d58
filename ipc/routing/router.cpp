#include "ipc/routing/router.hpp"

#include "core/app/app_manager.hpp"

namespace veloro::ipc {

namespace {
constexpr std::string_view kPluginPrefix = "plugin:";
}

CommandName split_command(std::string_view full) {
  if (!full.starts_with(kPluginPrefix)) return {false, {}, std::string(full)};
  std::string_view rest = full.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return {true, std::string(rest), {}};
  std::string_view command = rest.substr(bar + 1);
  // Without a second bar, find gives npos and the whole piece is kept. "plugin:a|b|c" yields
  // plugin "a" and command "b".
  command = command.substr(0, command.find('|'));
  return {true, std::string(rest.substr(0, bar)), std::string(command)};
}

void route(const Webview& webview, CallRequest request, std::shared_ptr<const std::vector<CommandGrant>> grants,
           CallResolver resolver) {
  // Must come before the next statement, which moves the command string away.
  CommandName name = split_command(request.command);
  CommandCall call(webview, std::move(request.command), std::move(request.body), std::move(request.headers),
                   std::move(grants), resolver);
  AppManager& manager = webview.app_handle().manager();

  if (!name.plugin) {
    const InvokeHandler& handler = manager.invoke_handler();
    // An application without a handler answers just like one whose handler declines.
    if (!handler || !handler(call)) resolver.reject(nlohmann::json("Command " + call.command() + " not found"));
    return;
  }

  // From here the call bears the short name, which is what the plugin's handler compares with.
  call.set_command(name.command);
  // The store is unlocked while the handler runs: a command may create a
  // window, and window creation reads the store again on this thread.
  PluginPtr plugin = manager.find_plugin(name.plugin_name);
  if (!plugin) return resolver.reject(nlohmann::json("plugin " + name.plugin_name + " not found"));
  if (!plugin->extend_api(call)) resolver.reject(nlohmann::json("Command " + name.command + " not found"));
}

}  // namespace veloro::ipc
