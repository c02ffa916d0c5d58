#pragma once
// The bridge's page scripts one by one, rendered from their templates. The
// per-webview list of page_scripts.hpp is assembled from these.
#include <string>

namespace veloro::ipc {

inline constexpr const char* kOsName = "linux";
inline constexpr const char* kFetchChannelDataCommand = "plugin:__VELORO_CHANNEL__|fetch";
inline constexpr const char* kFreezePrototypeScript = "Object.freeze(Object.prototype)";

// Defines window.isVeloro and, when missing, window.__VELORO_INTERNALS__.
std::string bootstrap_script();
// The encoder of call payloads: a function expression.
std::string process_ipc_message_function();
// The labels of the hosting window and webview, as JSON strings.
std::string metadata_script(const std::string& window_label, const std::string& webview_label);
// The brownfield pattern object, deep-frozen.
std::string pattern_script();
std::string ipc_dispatcher_script();
// `use_https_scheme` picks "https" over "http" as the protocol scheme.
std::string core_script(bool use_https_scheme, const std::string& invoke_key);
// The pattern, dispatcher and core scripts with the event delivery function,
// preceded by Object.freeze(Object.prototype) when `freeze_prototype`.
std::string bundle_script(bool use_https_scheme, const std::string& invoke_key, bool freeze_prototype);
// A plugin's script as injected: in a function of its own.
std::string wrap_plugin_script(const std::string& script);

}  // namespace veloro::ipc
