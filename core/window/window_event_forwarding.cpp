/*
 * Relays native window and webview events to the application's listeners first, then to pages as
 * named JSON events. A window event passes the close-request check, gets its name and payload from
 * page_event, and is emitted to a target chosen from the window and the event. Child webview
 * events share that conversion but are addressed to the webview itself. Results of emitting are
 * dropped, so callers don't hear of a failed delivery.
 */
#include "core/window/window_event_forwarding.hpp"

#include <nlohmann/json.hpp>

#include "core/events/listener_registry.hpp"

namespace veloro {

namespace {

// Inherits the call operators of several lambdas as one overload set, so std::visit can pick the
// lambda by the event's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

using nlohmann::json;

json position_json(const runtime::PhysicalPosition& position) { return {{"x", position.x}, {"y", position.y}}; }

// The page event name and payload of a window event.
std::pair<std::string, json> page_event(const WindowEvent& event) {
  // There is no catch-all lambda, so a new WindowEvent alternative won't compile until it gets a
  // name and payload here.
  return std::visit(
      Overloaded{
          [](const window_event::Resized& e) {
            return std::pair<std::string, json>{"veloro://resize", {{"width", e.size.width}, {"height", e.size.height}}};
          },
          [](const window_event::Moved& e) {
            return std::pair<std::string, json>{"veloro://move", position_json(e.position)};
          },
          [](const window_event::CloseRequested&) {
            return std::pair<std::string, json>{"veloro://close-requested", nullptr};
          },
          [](const window_event::Destroyed&) { return std::pair<std::string, json>{"veloro://destroyed", nullptr}; },
          [](const window_event::Focused& e) {
            return std::pair<std::string, json>{e.focused ? "veloro://focus" : "veloro://blur", nullptr};
          },
          [](const window_event::ScaleFactorChanged& e) {
            return std::pair<std::string, json>{
                "veloro://scale-change",
                {{"scaleFactor", e.scale_factor},
                 {"size", {{"width", e.new_inner_size.width}, {"height", e.new_inner_size.height}}}}};
          },
          [](const window_event::ThemeChanged& e) {
            return std::pair<std::string, json>{"veloro://theme-changed",
                                                e.theme == runtime::Theme::Dark ? "dark" : "light"};
          },
          [](const window_event::DragEnter& e) {
            return std::pair<std::string, json>{"veloro://drag-enter",
                                                {{"paths", e.paths}, {"position", position_json(e.position)}}};
          },
          [](const window_event::DragOver& e) {
            return std::pair<std::string, json>{"veloro://drag-over", {{"position", position_json(e.position)}}};
          },
          [](const window_event::DragDrop& e) {
            return std::pair<std::string, json>{"veloro://drag-drop",
                                                {{"paths", e.paths}, {"position", position_json(e.position)}}};
          },
          [](const window_event::DragLeave&) { return std::pair<std::string, json>{"veloro://drag-leave", nullptr}; },
      },
      event);
}

// Events a window hosting a single webview addresses to its label as a whole.
// The close request is one of them: a page listening on its WebviewWindow
// target holds the close back, so it must also hear the request, or the
// window could never be closed.
bool is_addressed_by_label(const WindowEvent& event) {
  return std::holds_alternative<window_event::DragEnter>(event) || std::holds_alternative<window_event::DragOver>(event) ||
         std::holds_alternative<window_event::DragDrop>(event) || std::holds_alternative<window_event::DragLeave>(event) ||
         std::holds_alternative<window_event::CloseRequested>(event);
}

}  // namespace

void on_window_event(const Window& window, const WindowEvent& event) {
  AppManager& manager = window.app_handle().manager();
  for (const auto& listener : manager.window_event_listeners()) listener(window, event);

  if (const auto* close = std::get_if<window_event::CloseRequested>(&event)) {
    const std::string& label = window.label();
    // The filter accepts just Window and WebviewWindow targets with this label. For a window
    // labelled main, a page listening on the Window target main holds the close, while one
    // listening on a Webview target doesn't.
    bool page_listens = manager.listeners().has_page_listener("veloro://close-requested", [&](const EventTarget& t) {
      return (t.kind == EventTarget::Kind::Window || t.kind == EventTarget::Kind::WebviewWindow) && t.label == label;
    });
    // Preventing doesn't end the handling: the event is still emitted below, so the page that
    // holds the close hears of it.
    if (page_listens) close->signal.prevent();
  }

  auto [name, payload] = page_event(event);
  // In a window main that hosts a single webview filling it, a drag goes to the label main as a
  // whole, while a resize goes to the window target main. In other windows both go to the window
  // target.
  EventTarget target = window.is_webview_window() && is_addressed_by_label(event) ? EventTarget::any_label(window.label())
                                                                          : EventTarget::window(window.label());
  (void)manager.listeners().emit_to_json(target, name, payload);
}

void register_webview_event_listener(const AppHandle& app, const Webview& webview) {
  // Child-webview drag events are addressed to the webview itself.
  (void)app.runtime().send(runtime::message::Webview{
      webview.window_id(), webview.id(), [webview](runtime::WindowRecord&, runtime::WebviewRecord& record) {
        std::lock_guard lock(record.listeners->mutex);
        // fetch_add returns the value before the increment: at 7 this listener gets 7 and the next
        // one 8, so registrations don't overwrite each other.
        uint32_t id = webview.app_handle().runtime().context().next_webview_listener_id.fetch_add(1);
        // Captures the handle by value, so the webview's shared state stays alive as long as this
        // entry does.
        record.listeners->listeners[id] = [webview](const runtime::WebviewEvent& event) {
          AppManager& manager = webview.app_handle().manager();
          for (const auto& listener : manager.webview_event_listeners()) listener(webview, event);
          // Each webview event type also converts to a WindowEvent, which lets page_event serve
          // both kinds.
          WindowEvent as_window = std::visit([](const auto& e) -> WindowEvent { return e; }, event);
          auto [name, payload] = page_event(as_window);
          (void)manager.listeners().emit_to_json(EventTarget::webview(webview.label()), name, payload);
        };
      }});
}

// Emitted without a target, unlike the events above; for a window main the payload is an object
// whose label is main.
void emit_window_created(AppManager& manager, const std::string& label) {
  (void)manager.listeners().emit_json("veloro://window-created", {{"label", label}});
}

void emit_webview_created(AppManager& manager, const std::string& label) {
  (void)manager.listeners().emit_json("veloro://webview-created", {{"label", label}});
}

}  // namespace veloro
