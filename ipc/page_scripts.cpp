#include "ipc/page_scripts.hpp"

#include <nlohmann/json.hpp>

#include "core/app/app_handle.hpp"
#include "core/context.hpp"
#include "core/events/listener_registry.hpp"
#include "core/support/compact_json.hpp"
#include "core/support/script_template.hpp"
#include "ipc/page_script_rendering.hpp"
#include "veloro_ipc_scripts.hpp"

namespace veloro::ipc {

using nlohmann::json;

std::string bootstrap_script() { return std::string(scripts::bootstrap); }

std::string process_ipc_message_function() { return std::string(scripts::process_ipc_message); }

std::string render_invoke_initialization_script(const std::string& invoke_key) {
  // The encoder is a function expression, so it goes in raw; as JSON it would arrive as a quoted
  // string that cannot be called.
  return render_template(scripts::invoke_initialization,
                         {{"__RAW_process_ipc_message_fn__", RawScript{process_ipc_message_function()}},
                          {"__TEMPLATE_os_name__", json(kOsName)},
                          {"__TEMPLATE_fetch_channel_data_command__", json(kFetchChannelDataCommand)},
                          {"__TEMPLATE_invoke_key__", json(invoke_key)}});
}

std::string metadata_script(const std::string& window_label, const std::string& webview_label) {
  auto json_string = [](const std::string& text) { return compact_json(json(text)); };
  return render_template(scripts::metadata, {{"__RAW_window_label__", RawScript{json_string(window_label)}},
                                             {"__RAW_webview_label__", RawScript{json_string(webview_label)}}});
}

std::string pattern_script() {
  return render_template(scripts::pattern, {{"__TEMPLATE_pattern__", json{{"pattern", "brownfield"}}}});
}

std::string ipc_dispatcher_script() {
  return render_template(scripts::ipc_dispatcher, {{"__TEMPLATE_isolation_origin__", json("")}});
}

std::string core_script(bool use_https_scheme, const std::string& invoke_key) {
  // The core script has no key placeholder; the key is filled in all the same
  // so that no template can ever leave it out by accident.
  return render_template(scripts::core, {{"__TEMPLATE_os_name__", json(kOsName)},
                                         {"__TEMPLATE_protocol_scheme__", json(use_https_scheme ? "https" : "http")},
                                         {"__TEMPLATE_invoke_key__", json(invoke_key)}});
}

std::string bundle_script(bool use_https_scheme, const std::string& invoke_key, bool freeze_prototype) {
  return render_template(scripts::bundle,
                         {{"__RAW_pattern_script__", RawScript{pattern_script()}},
                          {"__RAW_ipc_script__", RawScript{ipc_dispatcher_script()}},
                          {"__RAW_core_script__", RawScript{core_script(use_https_scheme, invoke_key)}},
                          {"__RAW_event_initialization_script__", RawScript{ListenerRegistry::delivery_function_script()}},
                          {"__RAW_freeze_prototype__", RawScript{freeze_prototype ? kFreezePrototypeScript : ""}}});
}

// Variables and functions declared at the top of a plugin script stay local to this function, so
// two plugins may use the same names.
std::string wrap_plugin_script(const std::string& script) { return "(function () { " + script + " })();"; }

std::vector<runtime::InitScript> webview_scripts(const AppHandle& app, const WebviewScriptOptions& options) {
  AppManager& manager = app.manager();

  std::vector<runtime::InitScript> plugin_scripts;
  for (const auto& plugin : manager.plugin_list()) {
    if (auto script = plugin->initialization_script_with_frames()) {
      plugin_scripts.push_back({wrap_plugin_script(script->text), script->main_frame_only});
    }
  }

  std::vector<runtime::InitScript> list;
  list.push_back({bootstrap_script(), true});
  list.push_back({manager.invoke_initialization_script(), true});
  list.push_back({metadata_script(options.window_label, options.label), true});
  list.push_back({bundle_script(options.use_https_scheme, manager.invoke_key(),
                                manager.config().security.freeze_prototype),
                  true});
  for (auto& script : plugin_scripts) list.push_back(std::move(script));
  for (const auto& script : manager.context().global_api_scripts) list.push_back({script, true});
  return list;
}

std::string zoom_hotkeys_script() {
  return render_template(scripts::zoom_hotkeys, {{"__TEMPLATE_os_name__", json(kOsName)}});
}

}  // namespace veloro::ipc
