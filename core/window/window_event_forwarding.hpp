#pragma once
// Window events turned into page events, the close-request rule, and the
// lifecycle emissions.
#include "core/app/app_manager.hpp"

namespace veloro {

// Emits the page event of a window event to the window. A close request is
// held back while a page listens for "veloro://close-requested" on this window.
void on_window_event(const Window& window, const WindowEvent& event);

// Drag-and-drop over a child webview reaches the application's webview
// event listeners, then the webview's page listeners.
void register_webview_event_listener(const AppHandle& app, const Webview& webview);

void emit_window_created(AppManager& manager, const std::string& label);
void emit_webview_created(AppManager& manager, const std::string& label);

}  // namespace veloro
