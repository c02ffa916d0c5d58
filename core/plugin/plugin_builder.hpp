#pragma once
// Makes a plugin out of callbacks. The built plugin keeps a copy of the
// application handle from its first initialisation; its setup runs once,
// while its URI schemes are registered again on every initialisation.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/plugin/plugin.hpp"
#include "core/webview/uri_scheme.hpp"

namespace veloro {

class PluginBuilder {
 public:
  using InvokeHandler = std::function<bool(CommandCall&)>;
  using Setup = std::function<Result<void>(const AppHandle& app, const nlohmann::json& config)>;
  // Checks the configuration value against the plugin's configuration type.
  using ConfigReader = std::function<std::expected<void, std::string>(const nlohmann::json& config)>;

  explicit PluginBuilder(std::string name);

  PluginBuilder& invoke_handler(InvokeHandler handler);
  PluginBuilder& setup(Setup setup);
  // Without one, the plugin takes no configuration: only null is accepted.
  PluginBuilder& config_reader(ConfigReader reader);
  PluginBuilder& js_init_script(std::string script, bool main_frame_only = true);
  PluginBuilder& on_navigation(std::function<bool(const Webview&, std::string_view)> callback);
  PluginBuilder& on_page_load(std::function<void(const Webview&, const PageLoadPayload&)> callback);
  PluginBuilder& on_window_ready(std::function<void(const Window&)> callback);
  PluginBuilder& on_webview_ready(std::function<void(const Webview&)> callback);
  PluginBuilder& on_event(std::function<void(const AppHandle&, const RunEvent&)> callback);
  PluginBuilder& on_drop(std::function<void()> callback);
  PluginBuilder& register_uri_scheme_protocol(std::string scheme, UriSchemeProtocol protocol);

  // A reserved name ("core", "veloro") is a fatal error.
  PluginPtr build();

  struct Parts;

 private:
  std::shared_ptr<Parts> parts_;
};

// The check `build` applies: an error text for reserved names.
std::optional<std::string> reserved_plugin_name(std::string_view name);

}  // namespace veloro
