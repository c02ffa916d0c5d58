#pragma once
// The plugin interface: a named bundle of commands, page scripts and
// lifecycle callbacks. Every built-in feature is a plugin.
#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "core/app/run_event.hpp"

namespace veloro {

class AppHandle;
class Window;
class Webview;
class CommandCall;  // one call from a page, defined by the bridge

struct PageLoadPayload {
  enum class Event { Started, Finished };
  Event event;
  std::string url;
};

// A page script and whether it runs in the top frame only.
struct PluginScript {
  std::string text;
  bool main_frame_only = true;
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  virtual std::string_view name() const = 0;
  // Called with the plugin's configuration value (null when it has none).
  virtual Result<void> initialize(const AppHandle& app, const nlohmann::json& config) { return {}; }
  virtual std::optional<std::string> initialization_script() const { return std::nullopt; }
  virtual std::optional<PluginScript> initialization_script_with_frames() const { return std::nullopt; }
  virtual void window_created(const Window& window) {}
  virtual void webview_created(const Webview& webview) {}
  // false blocks the navigation.
  virtual bool on_navigation(const Webview& webview, std::string_view url) { return true; }
  virtual void on_page_load(const Webview& webview, const PageLoadPayload& payload) {}
  virtual void on_event(const AppHandle& app, const RunEvent& event) {}
  // true when the plugin has the command (and has taken the call).
  virtual bool extend_api(CommandCall& call) { return false; }
};

using PluginPtr = std::shared_ptr<Plugin>;

}  // namespace veloro
