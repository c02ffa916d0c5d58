/*
 * Creates windows and webviews on the main thread, registers them with the manager and delivers
 * the loop's events to the application. A creation checks the label, prepares the webview and the
 * window attributes, lets the runtime build them, and only then attaches listeners, fills the
 * registry and tells the plugins. In the other direction, deliver_run_event first updates the
 * registry, then calls the menu listeners, the plugins and the run callback. Menu activations join
 * that path as user messages, once install_menu_event_forwarder has been called.
 */
#include "core/app/lifecycle.hpp"

#include <glib.h>

#include <atomic>

#include "core/window/window_event_forwarding.hpp"
#include "core/webview/webview_preparation.hpp"
#include "core/window/window_menu.hpp"
#include "runtime/fatal.hpp"
#include "runtime/menu/menu_handlers.hpp"

namespace veloro {

namespace {

// Merges several lambdas into one callable for std::visit; overload resolution then picks the
// lambda that fits the alternative's type.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

const char kInvalidLabel[] = "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// Runs `f` for every plugin, in store order, on the main thread.
template <class F>
void on_main_with_plugins(const AppHandle& app, F f) {
  // The task shares ownership of the manager, so the manager outlives the wait for the main
  // thread. It walks a copy of the plugin list, so a plugin may register another while it is being
  // called.
  auto manager = app.shared_manager();
  (void)app.runtime().run_on_main_thread([manager, f = std::move(f)]() mutable {
    for (const auto& plugin : manager->plugin_list()) f(*plugin);
  });
}

}  // namespace

// The UTF-8 check comes first because the GLib functions that step through the characters require
// valid text. Letters and digits of any script count as alphanumeric: "fenêtre-1" passes, "my
// window" fails on its space. An empty label passes.
bool is_label_valid(std::string_view label) {
  if (!g_utf8_validate(label.data(), static_cast<gssize>(label.size()), nullptr)) return false;
  const char* end = label.data() + label.size();
  for (const char* p = label.data(); p < end; p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (g_unichar_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_') continue;
    return false;
  }
  return true;
}

runtime::WindowAttributes window_attributes(const config::WindowConfig& config) {
  runtime::WindowAttributes attributes;
  attributes.title = config.title;
  attributes.inner_size = runtime::LogicalSize{config.width, config.height};
  if (config.min_width) attributes.constraints.min_width = *config.min_width;
  if (config.min_height) attributes.constraints.min_height = *config.min_height;
  if (config.max_width) attributes.constraints.max_width = *config.max_width;
  if (config.max_height) attributes.constraints.max_height = *config.max_height;
  // A position needs both coordinates; with x = 10 and no y it stays unset.
  if (config.x && config.y) attributes.position = runtime::LogicalPosition{*config.x, *config.y};
  attributes.center = config.center;
  // True means a margin of zero, a margin record gives its own size, and false leaves the
  // attribute unset, just as a missing setting does.
  if (config.prevent_overflow) {
    std::visit(Overloaded{[&](bool on) {
                            if (on) attributes.prevent_overflow = runtime::PhysicalSize{0, 0};
                          },
                          [&](const config::OverflowMargin& margin) {
                            attributes.prevent_overflow = runtime::PhysicalSize{margin.width, margin.height};
                          }},
               *config.prevent_overflow);
  }
  attributes.resizable = config.resizable;
  attributes.closable = config.closable;
  attributes.maximizable = config.maximizable;
  attributes.minimizable = config.minimizable;
  attributes.maximized = config.maximized;
  attributes.fullscreen = config.fullscreen;
  attributes.visible = config.visible;
  attributes.decorations = config.decorations;
  attributes.always_on_top = config.always_on_top;
  attributes.always_on_bottom = config.always_on_bottom;
  attributes.visible_on_all_workspaces = config.visible_on_all_workspaces;
  attributes.focused = config.focus;
  attributes.focusable = config.focusable;
  attributes.transparent = config.transparent;
  attributes.background_color = config.background_color;
  attributes.skip_taskbar = config.skip_taskbar;
  attributes.theme = config.theme;
  return attributes;
}

namespace {

// Runs a creation on the main thread and hands its outcome back. The whole
// sequence runs there, so the runtime builds the window at once and the
// window is registered, with its event listener, before GTK can report
// anything about it.
Result<Window> on_main_thread(const AppHandle& app, std::move_only_function<Result<Window>()> create) {
  // The query below waits for the main thread's answer, so a caller already on that thread runs
  // the creation directly instead of waiting on itself.
  if (app.runtime().on_main_thread()) return create();
  auto answer = app.runtime().query<Result<Window>>(
      [create = std::move(create)](runtime::ReplySender<Result<Window>> reply) mutable { reply.send(create()); });
  // There are two layers of failure: the outer one means the runtime gave no answer, while the
  // inner one is the creation's own result and is returned unchanged.
  if (!answer) return std::unexpected(Error::runtime(answer.error()));
  return std::move(*answer);
}

}  // namespace

namespace {

// The window half of a creation, on the main thread: the attributes the
// record asks for, the default icon (checked before GTK sees it) and the
// parent window, resolved by label.
Result<runtime::WindowAttributes> prepare_window(const AppHandle& app, const config::WindowConfig& config) {
  AppManager& manager = app.manager();
  // For a window with a webview, a webview of this label has already been ruled out. This still
  // catches a bare window, which has no webview to collide with.
  if (manager.has_window(config.label)) return std::unexpected(Error::window_label_exists(config.label));
  runtime::WindowAttributes attributes = window_attributes(config);
  if (!attributes.icon) attributes.icon = manager.context().default_window_icon;
  if (auto checked = check_icon(*attributes.icon); !checked) return std::unexpected(checked.error());
  if (config.parent) {
    auto parent = manager.get_window(*config.parent);
    if (!parent) return std::unexpected(Error::window_not_found());
    auto gtk_parent = parent->dispatcher().gtk_window();
    if (!gtk_parent) return std::unexpected(Error::runtime(gtk_parent.error()));
    // Borrowed: the parent's record keeps it alive while the window is built.
    attributes.parent = gtk_parent->get();
  }
  return attributes;
}

// Registration once the runtime has built the window, and the
// window-created event, which goes after the webview-created one.
Window register_window(const AppHandle& app, const std::string& label, runtime::WindowId id, bool webview_window,
                       std::optional<Webview> webview) {
  Window window(std::make_shared<Window::State>(label, id, app, webview_window));
  // The window is attached before the webview, so the host is in the registry by the time plugins
  // hear of the webview.
  attach_window(app, window);
  if (webview) attach_webview(app, *webview);
  // A window without a menu of its own shows the application menu, if any.
  show_app_menu_in(app, window);
  auto manager_ptr = app.shared_manager();
  (void)app.runtime().run_on_main_thread([manager_ptr, label] { emit_window_created(*manager_ptr, label); });
  return window;
}

Result<Window> create_window_here(const AppHandle& app, const config::WindowConfig& config,
                                  WebviewCallbacks callbacks) {
  AppManager& manager = app.manager();
  if (!is_label_valid(config.label)) return std::unexpected(Error::runtime(kInvalidLabel));

  // The webview is prepared before the window, so a second record labelled
  // like an existing one fails on the webview label first.
  if (manager.has_webview(config.label)) return std::unexpected(Error::webview_label_exists(config.label));
  auto prepared = prepare_webview(app, config, config.label, config.label, std::nullopt, std::move(callbacks));
  if (!prepared) return std::unexpected(prepared.error());

  auto attributes = prepare_window(app, config);
  if (!attributes) return std::unexpected(attributes.error());
  runtime::PendingWindow pending;
  pending.label = config.label;
  pending.attributes = std::move(*attributes);
  // Read now because the pending webview is moved away on the next line, while the state built
  // further down still needs its id.
  runtime::WebviewId webview_id = prepared->pending.id;
  pending.webviews.push_back(std::move(prepared->pending));
  auto window_id = app.runtime().create_window(std::move(pending));
  if (!window_id) return std::unexpected(Error::runtime(window_id.error()));

  // The state needs the window id, which exists only after the runtime has built the window. The
  // slot behind self is filled before state is moved into the webview, since the move leaves state
  // empty.
  auto state = std::make_shared<Webview::State>(config.label, config.label, *window_id, webview_id, app, prepared->url);
  *prepared->self = state;
  Webview webview(std::move(state));
  return register_window(app, config.label, *window_id, /*webview_window=*/true, std::move(webview));
}

// Checks the label against windows only, so a bare window may be named like a webview hosted by
// another window.
Result<Window> create_bare_window_here(const AppHandle& app, const config::WindowConfig& config) {
  if (!is_label_valid(config.label)) return std::unexpected(Error::runtime(kInvalidLabel));
  auto attributes = prepare_window(app, config);
  if (!attributes) return std::unexpected(attributes.error());
  runtime::PendingWindow pending;
  pending.label = config.label;
  pending.attributes = std::move(*attributes);
  auto window_id = app.runtime().create_window(std::move(pending));
  if (!window_id) return std::unexpected(Error::runtime(window_id.error()));
  return register_window(app, config.label, *window_id, /*webview_window=*/false, std::nullopt);
}

Result<Webview> add_webview_here(const AppHandle& app, const std::string& window_label,
                                 const config::WindowConfig& config, std::optional<runtime::Rect> bounds,
                                 WebviewCallbacks callbacks) {
  AppManager& manager = app.manager();
  if (!is_label_valid(config.label)) return std::unexpected(Error::runtime(kInvalidLabel));
  if (manager.has_webview(config.label)) return std::unexpected(Error::webview_label_exists(config.label));
  // An unknown host fails here, before any work goes into preparing the webview.
  auto window = manager.get_window(window_label);
  if (!window) return std::unexpected(Error::window_not_found());
  auto prepared = prepare_webview(app, config, config.label, window_label, bounds, std::move(callbacks));
  if (!prepared) return std::unexpected(prepared.error());
  auto id = app.runtime().create_webview(window->id(), std::move(prepared->pending));
  if (!id) return std::unexpected(Error::runtime(id.error()));
  auto state = std::make_shared<Webview::State>(config.label, window_label, window->id(), *id, app, prepared->url);
  *prepared->self = state;
  Webview webview(std::move(state));
  // Only the webview is announced; the host window was registered when it was created, so
  // register_window is not involved.
  attach_webview(app, webview);
  return webview;
}

}  // namespace

Result<Webview> add_webview(const AppHandle& app, const std::string& window_label, const config::WindowConfig& config,
                            std::optional<runtime::Rect> bounds, WebviewCallbacks callbacks) {
  // Follows the same rule as on_main_thread does for windows. The task sent from another thread
  // owns copies of its arguments, so it does not depend on references into the caller's frame.
  if (app.runtime().on_main_thread()) return add_webview_here(app, window_label, config, bounds, std::move(callbacks));
  auto answer = app.runtime().query<Result<Webview>>(
      [app, window_label, config, bounds,
       callbacks = std::move(callbacks)](runtime::ReplySender<Result<Webview>> reply) mutable {
        reply.send(add_webview_here(app, window_label, config, bounds, std::move(callbacks)));
      });
  if (!answer) return std::unexpected(Error::runtime(answer.error()));
  return std::move(*answer);
}

Result<void> check_icon(const runtime::Icon& icon) {
  if (icon.width == 0 || icon.height == 0) return std::unexpected(Error::invalid_icon("the icon has no pixels"));
  // Dividing the byte count, rather than multiplying the sides, avoids overflow for huge sizes,
  // and the zero check above protects the division. A 2 x 3 icon needs 24 bytes: 24 / 4 / 2 = 3
  // passes, while 20 / 4 / 2 = 2 fails. Surplus bytes are accepted.
  if (icon.rgba.size() / 4 / icon.width < icon.height) {
    return std::unexpected(Error::invalid_icon("the icon holds " + std::to_string(icon.rgba.size()) +
                                               " bytes, fewer than its " + std::to_string(icon.width) + " x " +
                                               std::to_string(icon.height) + " pixels need"));
  }
  return {};
}

Result<Window> create_window(const AppHandle& app, const config::WindowConfig& config, WebviewCallbacks callbacks) {
  return on_main_thread(app, [app, config, callbacks = std::move(callbacks)]() mutable {
    return create_window_here(app, config, std::move(callbacks));
  });
}

Result<Window> create_bare_window(const AppHandle& app, const config::WindowConfig& config) {
  return on_main_thread(app, [app, config] { return create_bare_window_here(app, config); });
}

// The listener goes in first so that early events are heard, and the plugins are told last, so
// that a plugin looking the window up by label finds it. The listener holds its own copy of the
// window handle.
void attach_window(const AppHandle& app, const Window& window) {
  (void)window.dispatcher().add_event_listener([window](const WindowEvent& event) { on_window_event(window, event); });
  app.manager().insert_window(window);
  on_main_with_plugins(app, [window](Plugin& plugin) { plugin.window_created(window); });
}

// Serves both the webview created with a window and one added later. Registration comes before the
// plugin calls and the created event, because the event is emitted by label.
void attach_webview(const AppHandle& app, const Webview& webview) {
  register_webview_event_listener(app, webview);
  app.manager().insert_webview(webview);
  on_main_with_plugins(app, [webview](Plugin& plugin) { plugin.webview_created(webview); });
  emit_webview_created(app.manager(), webview.label());
}

// For a User event the non-template lambda is the better match; every other alternative takes the
// generic one and passes through unchanged. The pointer form of any_cast gives null for a foreign
// payload instead of throwing, and such an event becomes nullopt.
std::optional<RunEvent> to_app_event(const runtime::RunEvent& event) {
  return std::visit(Overloaded{
                        [](const runtime::run_event::User& user) -> std::optional<RunEvent> {
                          if (const auto* message = std::any_cast<EventLoopMessage>(&user.value)) {
                            return RunEvent(run_event::Menu{message->menu_event});
                          }
                          return std::nullopt;
                        },
                        [](const auto& same) -> std::optional<RunEvent> { return RunEvent(same); },
                    },
                    event);
}

void deliver_run_event(const AppHandle& app, const runtime::RunEvent& event, const RunCallback& callback) {
  AppManager& manager = app.manager();
  if (const auto* window = std::get_if<runtime::run_event::Window>(&event)) {
    if (std::holds_alternative<window_event::Destroyed>(window->event)) {
      // The menu cleanup needs the Window, so it runs while the registry still has it. Removal
      // comes before the plugins and the callback are called, so by the time they receive
      // Destroyed the label no longer resolves.
      if (auto destroyed = manager.get_window(window->label)) forget_window_menu(*destroyed);
      manager.remove_window(window->label);
    }
  }
  auto converted = to_app_event(event);
  if (!converted) return;
  if (const auto* menu = std::get_if<run_event::Menu>(&*converted)) {
    for (const auto& listener : manager.menu_event_listeners()) listener(app, menu->event);
    // The list is a copy, so a listener may add others while it runs. The event is not matched to
    // a window: each listener hears it if its window is still registered at its turn.
    for (const auto& [label, listener] : manager.window_menu_listeners()) {
      if (auto window = manager.get_window(label)) listener(*window, menu->event);
    }
  }
  // Plugins hear the event before the application's callback, which may be empty and is then
  // skipped.
  for (const auto& plugin : manager.plugin_list()) plugin->on_event(app, *converted);
  if (callback) callback(app, *converted);
}

// Empties the application's table first, then those of the windows and webviews. Both lists are
// copies, so no registry lock is held while resources are released.
void clear_resources(const AppHandle& app) {
  AppManager& manager = app.manager();
  manager.resources().clear();
  for (const auto& window : manager.windows()) window.resources().clear();
  for (const auto& webview : manager.webviews()) webview.resources().clear();
}

namespace {
// Doubles as the ready flag: it is stored after menu_forwarder_context, so a thread that reads a
// non-null value here can also read the shared pointer, which is not atomic itself.
std::atomic<runtime::RuntimeContext*> menu_forwarder_target{nullptr};
std::shared_ptr<runtime::RuntimeContext> menu_forwarder_context;
std::once_flag menu_forwarder_once;
}  // namespace

// Only the first call has an effect; a later call with another runtime leaves the first one in
// place. The handlers capture nothing and reach the runtime through the globals above, so these
// are set before the handlers are installed.
void install_menu_event_forwarder(const runtime::RuntimeHandle& runtime) {
  std::call_once(menu_forwarder_once, [&] {
    menu_forwarder_context = runtime.shared_context();
    menu_forwarder_target = menu_forwarder_context.get();
    runtime::menu::set_menu_handlers({
        .activated = [](const std::string& id) { forward_menu_event(MenuEvent{id}); },
        .quit = [] { (void)runtime::RuntimeHandle(menu_forwarder_context).request_exit(0); },
    });
  });
}

void forward_menu_event(const MenuEvent& event) {
  // Activations that arrive before the forwarder is installed are dropped.
  if (!menu_forwarder_target.load()) return;
  // Posts the event to the loop as a user message, which to_app_event later unwraps into
  // run_event::Menu, so listeners are called from run-event delivery and not from inside the menu
  // handler.
  runtime::RuntimeHandle handle(menu_forwarder_context);
  (void)handle.send(runtime::message::User{EventLoopMessage{event}});
}

}  // namespace veloro
