/*
 * Connects the page's event commands to the application's listener registry. Each prepare function
 * reads and checks its arguments first and returns an error before any Task exists; the Task it
 * returns owns copies of what it needs and does the registry work later. All webviews of an
 * application share the one registry, so an emission from one page can reach listeners that
 * another registered.
 */
#include "plugins/event/event_commands.hpp"

#include "core/app/app_manager.hpp"
#include "core/events/listener_registry.hpp"
#include "ipc/args/args.hpp"
#include "ipc/reply/replies.hpp"
#include "plugins/event/event_name.hpp"

namespace veloro::plugins::event {

namespace args = ipc::args;
using Task = ipc::CommandTable::Task;

namespace {

// Both argument readers pass a parser to args::required, so a missing value and a malformed one
// come back through the same Result.
Result<std::string> event_name(const CommandCall& call) { return args::required<std::string>(call, "event", read_event_name); }

Result<EventTarget> target(const CommandCall& call) {
  return args::required<EventTarget>(call, "target", EventTarget::from_json);
}

// The payload as compact JSON text; absent or null is "null".
Result<std::string> payload(const CommandCall& call) {
  // Two layers: the outer one holds a read error, the inner one tells whether a value was given.
  auto value = args::optional<nlohmann::json>(call, "payload");
  if (!value) return std::unexpected(value.error());
  return *value ? ipc::json_text(**value) : std::string("null");
}

ListenerRegistry& registry(const AppHandle& app) { return app.manager().listeners(); }

Result<Task> prepare_listen(CommandCall& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto listener_target = target(call);
  if (!listener_target) return std::unexpected(listener_target.error());
  auto handler = args::required<uint32_t>(call, "handler");
  if (!handler) return std::unexpected(handler.error());
  // Everything is captured by value, because the task runs after this function has returned and
  // must not refer to `call` or its locals.
  return Task([webview = call.webview(), event = std::move(*event), listener_target = std::move(*listener_target),
               handler = *handler]() -> ipc::CallReply {
    ListenerRegistry& listeners = registry(webview.app_handle());
    // The id is used up even when the page cannot be reached.
    EventId id = listeners.next_id();
    // The script runs before the registry learns of the listener, so a failed eval returns an
    // error and leaves no record behind. The handler id goes only into the script; the registry is
    // given the webview's label, the event, the target and the id.
    auto evaluated = webview.eval(ListenerRegistry::listen_script(event, listener_target, id, handler));
    if (!evaluated) return ipc::failure(evaluated.error());
    listeners.add_page_listener(webview.label(), event, listener_target, id);
    return ipc::success(id);
  });
}

Result<Task> prepare_unlisten(CommandCall& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto id = args::required<uint32_t>(call, "eventId");
  if (!id) return std::unexpected(id.error());
  return Task([app = call.webview().app_handle(), event = std::move(*event), id = *id] {
    // Whichever webview registered the id: the record goes wherever it is.
    registry(app).remove_page_listener(event, id);
    // The reply is null whether or not a record matched, so a page that unlistens twice sees no
    // error from here.
    return ipc::success(nullptr);
  });
}

Result<Task> prepare_emit(CommandCall& call) {
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto data = payload(call);
  if (!data) return std::unexpected(data.error());
  return Task([app = call.webview().app_handle(), event = std::move(*event), data = std::move(*data)] {
    // A registry failure becomes the call's failure reply through reply_from.
    return ipc::reply_from(registry(app).emit(event, data));
  });
}

Result<Task> prepare_emit_to(CommandCall& call) {
  // The target is read before the event, the other way round from listen: when both are bad, the
  // page is told about the target.
  auto emission_target = target(call);
  if (!emission_target) return std::unexpected(emission_target.error());
  auto event = event_name(call);
  if (!event) return std::unexpected(event.error());
  auto data = payload(call);
  if (!data) return std::unexpected(data.error());
  return Task([app = call.webview().app_handle(), emission_target = std::move(*emission_target),
               event = std::move(*event), data = std::move(*data)] {
    return ipc::reply_from(registry(app).emit_to(emission_target, event, data));
  });
}

}  // namespace

// The names here are the ones calls are matched by; "spawned" entries have their prepare function
// run at dispatch and the returned Task run on a worker.
ipc::CommandTable event_commands() {
  ipc::CommandTable table;
  table.spawned("listen", prepare_listen);
  table.spawned("unlisten", prepare_unlisten);
  table.spawned("emit", prepare_emit);
  table.spawned("emit_to", prepare_emit_to);
  return table;
}

}  // namespace veloro::plugins::event
