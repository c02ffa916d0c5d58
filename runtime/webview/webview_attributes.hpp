#pragma once
// What the core asks of a new webview.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro::runtime {

struct InitScript {
  std::string text;
  bool main_frame_only = true;
};

enum class PageLoadEvent { Started, Finished };

// The answer to a page's request for a new window.
enum class NewWindowResponse { Allow, Deny };

struct WebviewAttributes {
  std::string label;
  std::optional<std::string> url;
  std::optional<std::string> html;
  Headers headers;  // extra HTTP headers of the first URL request
  std::optional<std::string> user_agent;
  std::vector<InitScript> scripts;
  std::map<std::string, SchemeHandler> schemes;
  std::map<std::string, BodyGate> body_gates;  // by scheme; a scheme without one reads every body

  // Every window.ipc.postMessage: uri = the page's current URL, body = the message text.
  std::function<void(SchemeRequest request)> ipc_handler;
  std::function<bool(const std::string& url)> navigation;
  std::function<NewWindowResponse(const std::string& url)> new_window;
  std::function<void(PageLoadEvent event, const std::string& url)> page_load;
  std::function<void(const std::string& title)> title_changed;
  // May change `destination`; false cancels the download.
  std::function<bool(const std::string& url, std::string& destination)> download_started;
  std::function<void(const std::string& url, std::optional<std::string> destination, bool success)>
      download_finished;
  // A failed main-frame load: HTML to show in its place, or nothing for WebKit's own handling.
  std::function<std::optional<std::string>(const std::string& failing_url, unsigned error_domain, int error_code)>
      load_failed;

  bool drag_drop = true;
  bool devtools = false;
  bool javascript_disabled = false;
  bool clipboard = false;
  bool autoplay = false;
  bool back_forward_gestures = false;
  bool incognito = false;
  bool transparent = false;
  std::optional<Rgba> background_color;
  bool focused = true;
  std::optional<std::string> data_directory;
  std::optional<std::string> proxy_url;
  std::optional<Rect> bounds;  // child webviews placed at explicit bounds
  bool zoom_hotkeys = false;
};

}  // namespace veloro::runtime
