#pragma once
// The application's lifecycle: creating windows with their webviews,
// delivering run events, and the clean-up at exit.
#include "core/app/app_builder.hpp"
#include "core/config/window_config.hpp"

namespace veloro {

// Creates a window with its webview from a window record: labels, webview
// preparation, window preparation, the runtime's creation, then registration
// and the creation events. The first failure ends it and registers nothing.
// Runs on the main thread (waiting for it from any other): the answer is the
// real outcome, success only once the window exists. `callbacks` are the
// webview's own navigation and page-load callbacks.
Result<Window> create_window(const AppHandle& app, const config::WindowConfig& config,
                             WebviewCallbacks callbacks = {});

// The same for a window without a webview (the window plugin's `create`):
// label rule, "a window with label `…` already exists", the record's parent
// (a window label; "window not found" when there is none) made the new
// window's transient parent.
Result<Window> create_bare_window(const AppHandle& app, const config::WindowConfig& config);

// A webview of its own (labelled, addressed and prepared from `config`) added
// to an existing window, for applications that lay out several webviews in
// one window; pages cannot do this. With `bounds` it sits there rather than
// filling the window. Nothing is registered on failure.
Result<Webview> add_webview(const AppHandle& app, const std::string& window_label, const config::WindowConfig& config,
                            std::optional<runtime::Rect> bounds = std::nullopt, WebviewCallbacks callbacks = {});

// Whether GTK can take `icon` as a pixel buffer: at least one pixel each way
// and width x height x 4 bytes; "invalid icon: ..." otherwise.
Result<void> check_icon(const runtime::Icon& icon);

// Registration of a created window or webview: event listeners, registry
// entry, plugin notifications (and, for webviews, "veloro://webview-created").
void attach_window(const AppHandle& app, const Window& window);
void attach_webview(const AppHandle& app, const Webview& webview);

// Whether `label` has only letters, digits, "-", "/", ":" and "_" (the empty label is valid).
bool is_label_valid(std::string_view label);

// The window attributes a window record asks for.
runtime::WindowAttributes window_attributes(const config::WindowConfig& config);

// Manager bookkeeping, conversion, plugins, then the application's callback.
void deliver_run_event(const AppHandle& app, const runtime::RunEvent& event, const RunCallback& callback);

// Converts a runtime run event into the application's (user events carrying
// a menu activation become menu events).
std::optional<RunEvent> to_app_event(const runtime::RunEvent& event);

// At exit: the application's table, then every window's, then every webview's.
void clear_resources(const AppHandle& app);

// Forwards menu activations to the loop as user messages; installed once per process.
void install_menu_event_forwarder(const runtime::RuntimeHandle& runtime);
void forward_menu_event(const MenuEvent& event);

}  // namespace veloro
