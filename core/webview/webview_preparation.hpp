#pragma once
// Everything the manager prepares before the runtime builds a webview.
#include <memory>
#include <string>

#include "core/app/app_handle.hpp"
#include "core/app/app_manager.hpp"
#include "core/config/window_config.hpp"
#include "runtime/runtime.hpp"

namespace veloro {

struct PreparedWebview {
  runtime::PendingWebview pending;
  std::string url;  // the resolved URL it loads first
  // Filled by the creator with the webview once it exists: the webview's own
  // page-load callback reaches it through this, without keeping it alive.
  std::shared_ptr<std::weak_ptr<Webview::State>> self = std::make_shared<std::weak_ptr<Webview::State>>();
};

// Resolves the URL, builds the script list, registers the schemes, wraps the
// navigation and page-load hooks (around the webview's own `callbacks`),
// installs the IPC message handler and makes the data directory.
// `bounds` places a webview at explicit bounds in its window instead of filling it.
Result<PreparedWebview> prepare_webview(const AppHandle& app, const config::WindowConfig& config,
                                        const std::string& label, const std::string& window_label,
                                        std::optional<runtime::Rect> bounds = std::nullopt,
                                        WebviewCallbacks callbacks = {});

// An application path resolved against the application URL; other URLs unchanged.
Result<std::string> resolve_webview_url(const std::string& app_url, const config::WebviewUrl& url);

// The user's local data directory joined with the identifier.
std::string default_data_directory(const std::string& identifier);

}  // namespace veloro
