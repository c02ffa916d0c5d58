#pragma once
// What the core asks of a new webview.
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "runtime/geometry.hpp"
#include "runtime/webview/permission_policy.hpp"
#include "runtime/webview/scheme.hpp"

namespace veloro::runtime {

struct InitScript {
  std::string text;
  bool main_frame_only = true;
};

enum class PageLoadEvent { Started, Finished };

// The answer to a page's request for a new window.
enum class NewWindowResponse { Allow, Deny };

// When to retry an address the offline page stands in for: the delays after
// the page is shown and after each failed retry; the last one repeats.
struct RetrySchedule {
  std::vector<std::chrono::milliseconds> delays{std::chrono::seconds(2), std::chrono::seconds(5),
                                                std::chrono::seconds(15), std::chrono::seconds(30),
                                                std::chrono::seconds(60)};
  // Told of each retry as it starts (main thread).
  std::function<void(const std::string& url)> on_retry;
};

struct WebviewAttributes {
  std::string label;
  std::optional<std::string> url;
  std::optional<std::string> html;
  Headers headers;  // extra HTTP headers of the first URL request
  std::optional<std::string> user_agent;
  std::vector<InitScript> scripts;
  std::map<std::string, SchemeHandler> schemes;
  std::map<std::string, BodyGate> body_gates;  // by scheme; a scheme without one reads every body

  // Every window.ipc.postMessage: uri = the URL of the document last committed
  // in the main frame (empty before the first), body = the message text.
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
  // Retries the address behind the offline page; none: only the page's own retry button.
  std::optional<RetrySchedule> offline_retry;
  // Answers the page's permission requests; none: WebKit's default, a silent refusal.
  std::optional<PermissionPolicy> permissions;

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
