#pragma once
// The core's handle on one webview: one operation per webview message.
//
// Cloneable and usable from any thread. On the main thread an operation is
// carried out at once; from another thread it is queued, and a getter blocks
// its caller until the main thread has answered. A getter for a webview that
// does not exist (or no longer does) fails with "failed to receive message
// from webview"; a setter for it succeeds and does nothing.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "runtime/webview/cookie.hpp"
#include "runtime/webview/native_webview.hpp"

namespace veloro::runtime {

class WebviewDispatcher {
 public:
  WebviewDispatcher(RuntimeHandle handle, WindowId window, WebviewId id)
      : handle_(std::move(handle)), window_(window), id_(id) {}

  WindowId window_id() const { return window_; }
  WebviewId id() const { return id_; }

  // Answers `read(window record, webview record)` from the main thread.
  template <class T, class Read>
  RuntimeResult<T> read(Read read) const {
    auto [sender, receiver] = reply_channel<T>();
    auto sent = handle_.send(message::Webview{
        window_, id_, [read = std::move(read), sender = std::move(sender)](WindowRecord& window, WebviewRecord& webview) mutable {
          if (webview.webview) sender.send(read(window, webview));
        }});
    if (!sent) return std::unexpected(sent.error());
    return receiver.recv();
  }

  // Carries `act(window record, webview record)` out on the main thread.
  template <class Act>
  RuntimeResult<void> act(Act act) const {
    return handle_.send(message::Webview{
        window_, id_, [act = std::move(act)](WindowRecord& window, WebviewRecord& webview) mutable {
          if (webview.webview) act(window, webview);
        }});
  }

  // 0: calls `callback` on the main thread for every later event of the webview.
  RuntimeResult<uint32_t> add_event_listener(WebviewEventCallback callback) const;
  // 1, 2: evaluation is asynchronous; success means WebKit has the script
  // (or will have it at the first commit).
  RuntimeResult<void> evaluate_script(std::string script) const;
  RuntimeResult<void> evaluate_script_with_callback(std::string script, ScriptCallback callback) const;
  // Gathered with the turn's other framework scripts into one evaluation.
  RuntimeResult<void> evaluate_coalesced(std::string script) const;
  // 3-6.
  RuntimeResult<std::vector<Cookie>> cookies_for_url(std::string url) const;
  RuntimeResult<std::vector<Cookie>> cookies() const;
  RuntimeResult<void> set_cookie(Cookie cookie) const;
  RuntimeResult<void> delete_cookie(Cookie cookie) const;
  // 9-14.
  RuntimeResult<void> navigate(std::string url) const;
  RuntimeResult<void> reload() const;
  RuntimeResult<void> print() const;
  RuntimeResult<void> close() const;
  RuntimeResult<void> show() const;
  RuntimeResult<void> hide() const;
  // 15-20. Positions and sizes may be physical or logical.
  RuntimeResult<void> set_position(Position position) const;
  RuntimeResult<void> set_size(Size size) const;
  RuntimeResult<void> set_bounds(Rect bounds) const;
  RuntimeResult<void> set_focus() const;
  // Moves the webview into another window's box; fails when that window does not exist.
  RuntimeResult<void> reparent(WindowId window) const;
  RuntimeResult<void> set_auto_resize(bool enabled) const;
  // 21-23.
  RuntimeResult<void> set_zoom(double zoom) const;
  // None restores WebKit's opaque white.
  RuntimeResult<void> set_background_color(std::optional<Rgba> color) const;
  RuntimeResult<void> clear_all_browsing_data() const;
  // 24-27. Empty when nothing is loaded; bounds in physical pixels.
  RuntimeResult<std::string> url() const;
  RuntimeResult<Rect> bounds() const;
  RuntimeResult<PhysicalPosition> position() const;
  RuntimeResult<PhysicalSize> size() const;
  // 28: `callback` gets the WebKitWebView on the main thread.
  RuntimeResult<void> with_webview(std::move_only_function<void(WebKitWebView*)> callback) const;

 private:
  RuntimeHandle handle_;
  WindowId window_;
  WebviewId id_;
};

}  // namespace veloro::runtime
