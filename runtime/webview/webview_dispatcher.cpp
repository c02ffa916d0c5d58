/*
 * Carries operations on one webview to the main thread, where they run against the window's and
 * the webview's records. Operations sent through `act` report only whether the message was sent,
 * while those sent through `read` wait for a value. Where the work itself can fail, its result
 * travels inside the reply and `flatten` merges the two levels. Closing and reparenting also
 * change the window's list of webviews, so they look the entry up by id and move out what they
 * need before erasing it.
 */
#include "runtime/webview/webview_dispatcher.hpp"

#include <algorithm>

#include "runtime/webview/webview_layout.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

namespace {

// The outer result says whether the message was answered, the inner one how the operation went. An
// outer error is returned first, since there is no inner result then.
template <class T>
RuntimeResult<T> flatten(RuntimeResult<RuntimeResult<T>> result) {
  if (!result) return std::unexpected(result.error());
  return std::move(*result);
}

// Keeps the part of the bounds that a setter does not change.
void place(WindowRecord& window, WebviewRecord& webview, std::optional<Position> position, std::optional<Size> size) {
  NativeWebview& native = *webview.webview;
  double scale = native.scale_factor();
  // native.position() and native.size() return physical pixels while set_logical_bounds takes
  // logical ones, so a kept value makes a round trip. At scale 2, a child 400 units wide reads
  // back as 800 and is converted to 400 again before it is set.
  LogicalPosition logical_position = to_logical(position.value_or(Position(native.position())), scale);
  LogicalSize logical_size = to_logical(size.value_or(Size(native.size())), scale);
  // Has no effect on a webview that fills its window, because that one has no GtkFixed parent; the
  // setter still reports success.
  native.set_logical_bounds(logical_position, logical_size);
  refresh_auto_resize(window, webview);
}

// The cookie operations wait for WebKit inside the message, and what runs
// meanwhile may close this webview or change the window's records: the
// operation holds the webview itself, not a reference into a record.
std::shared_ptr<NativeWebview> held(WebviewRecord& webview) { return webview.webview; }

}  // namespace

// Only stores the two ids and looks nothing up, so a dispatcher can be made for a webview that
// does not exist. That shows when an operation is sent.
WebviewDispatcher RuntimeHandle::webview(WindowId window, WebviewId webview) const {
  return WebviewDispatcher(*this, window, webview);
}

RuntimeResult<uint32_t> WebviewDispatcher::add_event_listener(WebviewEventCallback callback) const {
  // The number is drawn atomically on the calling thread, so it can be returned without waiting
  // for the main thread. If sending fails, the number is simply skipped.
  uint32_t listener = handle_.context().next_webview_listener_id.fetch_add(1);
  auto sent = act([listener, callback = std::move(callback)](WindowRecord&, WebviewRecord& webview) mutable {
    // The listener map has its own mutex, which must be held for the insert even though this runs
    // on the main thread.
    std::lock_guard lock(webview.listeners->mutex);
    webview.listeners->listeners.emplace(listener, std::move(callback));
  });
  if (!sent) return std::unexpected(sent.error());
  return listener;
}

RuntimeResult<void> WebviewDispatcher::evaluate_script(std::string script) const {
  // The closure is mutable so that the script can be moved on without a copy, which makes it good
  // for a single run.
  return act([script = std::move(script)](WindowRecord&, WebviewRecord& webview) mutable {
    webview.webview->evaluate_script(std::move(script));
  });
}

RuntimeResult<void> WebviewDispatcher::evaluate_coalesced(std::string script) const {
  return act([script = std::move(script)](WindowRecord&, WebviewRecord& webview) mutable {
    webview.webview->evaluate_coalesced(std::move(script));
  });
}

RuntimeResult<void> WebviewDispatcher::evaluate_script_with_callback(std::string script, ScriptCallback callback) const {
  // If the webview is gone when the message runs, the callback is dropped without being called,
  // although this method has returned success.
  return act([script = std::move(script), callback = std::move(callback)](WindowRecord&, WebviewRecord& webview) mutable {
    webview.webview->evaluate_script(std::move(script), std::move(callback));
  });
}

RuntimeResult<std::vector<Cookie>> WebviewDispatcher::cookies_for_url(std::string url) const {
  // The pointer returned by held() is a temporary that lives to the end of the return statement,
  // so it covers the whole nested wait.
  return flatten(read<RuntimeResult<std::vector<Cookie>>>(
      [url = std::move(url)](WindowRecord&, WebviewRecord& webview) { return held(webview)->cookies_for_url(url); }));
}

RuntimeResult<std::vector<Cookie>> WebviewDispatcher::cookies() const {
  return flatten(read<RuntimeResult<std::vector<Cookie>>>(
      [](WindowRecord&, WebviewRecord& webview) { return held(webview)->cookies(); }));
}

// Uses `read` although there is no value to return: the caller waits for WebKit's outcome, where
// `act` would report only the sending.
RuntimeResult<void> WebviewDispatcher::set_cookie(Cookie cookie) const {
  return flatten(read<RuntimeResult<void>>(
      [cookie = std::move(cookie)](WindowRecord&, WebviewRecord& webview) { return held(webview)->set_cookie(cookie); }));
}

RuntimeResult<void> WebviewDispatcher::delete_cookie(Cookie cookie) const {
  return flatten(read<RuntimeResult<void>>([cookie = std::move(cookie)](WindowRecord&, WebviewRecord& webview) {
    return held(webview)->delete_cookie(cookie);
  }));
}

RuntimeResult<void> WebviewDispatcher::navigate(std::string url) const {
  return act([url = std::move(url)](WindowRecord&, WebviewRecord& webview) { webview.webview->navigate(url); });
}

RuntimeResult<void> WebviewDispatcher::reload() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->reload(); });
}

RuntimeResult<void> WebviewDispatcher::print() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->print(); });
}

RuntimeResult<void> WebviewDispatcher::close() const {
  return act([](WindowRecord& window, WebviewRecord& webview) {
    WebviewId id = webview.id;
    auto it = std::find_if(window.webviews.begin(), window.webviews.end(),
                           [id](const WebviewRecord& entry) { return entry.id == id; });
    if (it == window.webviews.end()) return;
    // `webview` refers into the list: take what must outlive the erase first.
    std::shared_ptr<NativeWebview> native = std::move(it->webview);
    // Erased before the widget goes, so whatever runs during its destruction no longer finds a
    // record of it in this window.
    window.webviews.erase(it);
    // A cookie operation still waiting on this webview holds it too; destruction then happens when
    // that operation ends.
    native.reset();  // the widget is destroyed with its last holder
  });
}

RuntimeResult<void> WebviewDispatcher::show() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->show(); });
}

RuntimeResult<void> WebviewDispatcher::hide() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->hide(); });
}

RuntimeResult<void> WebviewDispatcher::set_position(Position position) const {
  return act([position](WindowRecord& window, WebviewRecord& webview) { place(window, webview, position, std::nullopt); });
}

RuntimeResult<void> WebviewDispatcher::set_size(Size size) const {
  return act([size](WindowRecord& window, WebviewRecord& webview) { place(window, webview, std::nullopt, size); });
}

RuntimeResult<void> WebviewDispatcher::set_bounds(Rect bounds) const {
  return act([bounds](WindowRecord& window, WebviewRecord& webview) {
    // Both parts are given, so nothing is read back from the widget and the change is applied in
    // one step.
    place(window, webview, bounds.position, bounds.size);
  });
}

RuntimeResult<void> WebviewDispatcher::set_focus() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->focus(); });
}

RuntimeResult<void> WebviewDispatcher::reparent(WindowId target) const {
  RuntimeContext* context = &handle_.context();
  // Goes through `read` so that a missing target, which is only discovered on the main thread,
  // reaches the caller as an error.
  return flatten(read<RuntimeResult<void>>([context, target](WindowRecord& window, WebviewRecord& webview) -> RuntimeResult<void> {
    WindowRecord* destination = context->find_window(target);
    // Checked before anything moves: a failed reparent leaves the webview where it was.
    if (!destination || !destination->window) return std::unexpected(errors::receive_message());
    // Already in the target window: success with nothing touched, so a child webview keeps its
    // bounds and stays a child.
    if (destination == &window) return {};
    WebviewId id = webview.id;
    auto it = std::find_if(window.webviews.begin(), window.webviews.end(),
                           [id](const WebviewRecord& entry) { return entry.id == id; });
    if (it == window.webviews.end()) return std::unexpected(errors::receive_message());
    // The whole record is moved out, so its label and listeners go along to the new window. After
    // the erase, `webview` must not be used, and the code works on `moved` instead.
    WebviewRecord moved = std::move(*it);
    window.webviews.erase(it);
    // The widget is packed to fill the target's box and loses its size request, so it stops being
    // a child webview. The record and the placement below must both say so.
    moved.webview->move_into(destination->window->default_box());
    moved.is_child = false;
    // Drop events are addressed by placement. With the target's id and the child flag off, they
    // are queued as window events of the new window.
    moved.webview->placement() = WebviewPlacement{target, id, false};
    destination->webviews.push_back(std::move(moved));
    return {};
  }));
}

RuntimeResult<void> WebviewDispatcher::set_auto_resize(bool enabled) const {
  return act([enabled](WindowRecord& window, WebviewRecord& webview) {
    // The qualifier is needed because inside this class the plain name finds the member function,
    // not the free function with the window and webview parameters.
    runtime::set_auto_resize(window, webview, enabled);
  });
}

RuntimeResult<void> WebviewDispatcher::set_zoom(double zoom) const {
  return act([zoom](WindowRecord&, WebviewRecord& webview) { webview.webview->set_zoom(zoom); });
}

RuntimeResult<void> WebviewDispatcher::set_background_color(std::optional<Rgba> color) const {
  return act([color](WindowRecord&, WebviewRecord& webview) { webview.webview->set_background_color(color); });
}

RuntimeResult<void> WebviewDispatcher::clear_all_browsing_data() const {
  return act([](WindowRecord&, WebviewRecord& webview) { webview.webview->clear_all_browsing_data(); });
}

RuntimeResult<std::string> WebviewDispatcher::url() const {
  return read<std::string>([](WindowRecord&, WebviewRecord& webview) { return webview.webview->url(); });
}

RuntimeResult<Rect> WebviewDispatcher::bounds() const {
  return read<Rect>([](WindowRecord&, WebviewRecord& webview) {
    // Position and size are read in the same message, so they match each other; separate
    // position() and size() calls could have a change land between them.
    return Rect{webview.webview->position(), webview.webview->size()};
  });
}

RuntimeResult<PhysicalPosition> WebviewDispatcher::position() const {
  return read<PhysicalPosition>([](WindowRecord&, WebviewRecord& webview) { return webview.webview->position(); });
}

RuntimeResult<PhysicalSize> WebviewDispatcher::size() const {
  return read<PhysicalSize>([](WindowRecord&, WebviewRecord& webview) { return webview.webview->size(); });
}

RuntimeResult<void> WebviewDispatcher::with_webview(std::move_only_function<void(WebKitWebView*)> callback) const {
  // The callback receives a plain pointer without a reference of its own, so code that keeps it
  // beyond the call must take one. If the webview is gone, the callback never runs and the result
  // is still success.
  return act([callback = std::move(callback)](WindowRecord&, WebviewRecord& webview) mutable {
    callback(webview.webview->webview());
  });
}

}  // namespace veloro::runtime
