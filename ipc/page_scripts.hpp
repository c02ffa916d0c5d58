#pragma once
// The bridge's page scripts, rendered for each webview.
#include <string>
#include <vector>

#include "core/app/app_manager.hpp"

namespace veloro::ipc {

// The invoke initialization script with the process's key, rendered once at start-up.
std::string render_invoke_initialization_script(const std::string& invoke_key);

// Every document-start script of a webview, in injection order (bootstrap,
// invoke initialization, metadata, bundle, plugin scripts, then the global API
// scripts when the application asks for them); the webview's own scripts and
// the zoom-hotkeys script are appended by the manager.
std::vector<runtime::InitScript> webview_scripts(const AppHandle& app, const WebviewScriptOptions& options);

// The zoom hot-keys script, appended for webviews that enable it.
std::string zoom_hotkeys_script();

}  // namespace veloro::ipc
