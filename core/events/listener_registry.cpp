#include "core/events/listener_registry.hpp"

#include <optional>

#include "core/app/app_manager.hpp"
#include "core/support/compact_json.hpp"
#include "core/webview/coalesced_eval.hpp"
#include "core/support/script_template.hpp"
#include "runtime/fatal.hpp"
#include "veloro_core_scripts.hpp"

namespace veloro {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The search resumes after the inserted text, so a replacement that contains the placeholder is
// not expanded again. The placeholder must not be empty, since an empty string matches at every
// position.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

std::string with_names(std::string_view source) {
  std::string text(source);
  replace_all(text, "__LISTENERS_FUNCTION__", ListenerRegistry::kFunctionName);
  replace_all(text, "__LISTENERS_OBJECT__", ListenerRegistry::kListenersObjectName);
  return text;
}

bool match_all(const EventTarget&) { return true; }

std::string id_list(const std::vector<EventId>& ids) {
  std::string list = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) list += ",";
    list += std::to_string(ids[i]);
  }
  return list + "]";
}

// One delivery to a page: the delivery function's call, as data when the
// payload can travel so (the event name is checked, it needs no escaping).
Result<void> send_to_page(const Webview& webview, const std::string& event, const std::string& payload,
                          bool as_data, const std::vector<EventId>& ids) {
  if (!as_data) {
    return eval_coalesced(webview, ListenerRegistry::emit_script(event, payload, ids));
  }
  std::string arguments = "[{\"event\":\"" + event + "\",\"payload\":";
  arguments += payload;
  arguments += "}," + id_list(ids) + "]";
  return eval_coalesced_call(webview, std::string("window['") + ListenerRegistry::kFunctionName + "']",
                             std::move(arguments));
}

}  // namespace

std::string ListenerRegistry::delivery_function_script() { return with_names(scripts::event_delivery); }

std::string ListenerRegistry::listen_script(const std::string& event, const EventTarget& target, EventId id,
                                            uint32_t handler_id) {
  // One pass over the template, every value as JSON text: an event name that
  // spells another placeholder, or a label with quotes or backslashes, stays
  // the value it is.
  auto json_text = [](const nlohmann::json& value) { return RawScript{compact_json(value)}; };
  return render_template_once(scripts::event_listen,
                              {{"__LISTENERS_OBJECT__", json_text(kListenersObjectName)},
                               {"__EVENT__", json_text(event)},
                               {"__ID__", json_text(std::to_string(id))},
                               {"__TARGET__", RawScript{target.to_json()}},
                               {"__HANDLER__", json_text(handler_id)}});
}

// Both arguments are pasted in as source text, unquoted, so they must be names or expressions of
// the page's script. The event argument goes in first and must not contain the id placeholder, or
// the second pass would rewrite it.
std::string ListenerRegistry::unlisten_js(const std::string& event_arg, const std::string& id_arg) {
  std::string text = with_names(scripts::event_unlisten);
  replace_all(text, "__EVENT_ARG__", event_arg);
  replace_all(text, "__ID_ARG__", id_arg);
  return text;
}

std::string ListenerRegistry::emit_script(const std::string& event, const std::string& payload_json,
                                          const std::vector<EventId>& ids) {
  return std::string("(function () { const fn = window['") + kFunctionName + "']; fn && fn({event: '" + event +
         "', payload: " + payload_json + "}, " + id_list(ids) + ") })()";
}

// The id is drawn before the action is applied, so the caller gets it even when the registration
// has to wait in the queue. Until that action runs, the callback hears nothing.
EventId ListenerRegistry::listen(std::string event, EventTarget target, EventCallback callback) {
  EventId id = next_id();
  auto handler = std::make_shared<NativeHandler>(NativeHandler{std::move(target), std::move(callback)});
  (void)apply(PendingListen{id, std::move(event), std::move(handler)});
  return id;
}

// A queued removal keeps its place behind earlier actions, so listening and then unlistening still
// ends with no handler. An emission ahead of it in the queue can still reach the callback.
void ListenerRegistry::unlisten(EventId id) { (void)apply(PendingUnlisten{id}); }

Result<void> ListenerRegistry::emit(const std::string& event, const std::string& payload_json) {
  return deliver(event, Payload{payload_json}, match_all);
}

Result<void> ListenerRegistry::emit_json(const std::string& event, const nlohmann::json& payload) {
  const std::string text = compact_json(payload);
  return deliver(event, Payload{text, true}, match_all);
}

Result<void> ListenerRegistry::emit_to(const EventTarget& target, const std::string& event,
                                       const std::string& payload_json) {
  return emit_to_payload(target, event, Payload{payload_json});
}

Result<void> ListenerRegistry::emit_to_json(const EventTarget& target, const std::string& event,
                                            const nlohmann::json& payload) {
  const std::string text = compact_json(payload);
  return emit_to_payload(target, event, Payload{text, true});
}

Result<void> ListenerRegistry::emit_to_payload(const EventTarget& target, const std::string& event, Payload payload) {
  if (target.kind == EventTarget::Kind::Any) return deliver(event, payload, match_all);
  return deliver_filtered(event, payload, [target](const EventTarget& listener) {
    return target_matches(target, listener);
  });
}

Result<void> ListenerRegistry::emit_filtered(const std::string& event, const std::string& payload_json,
                                             const std::function<bool(const EventTarget&)>& predicate) {
  return deliver_filtered(event, Payload{payload_json}, predicate);
}

Result<void> ListenerRegistry::deliver_filtered(const std::string& event, Payload payload,
                                                const std::function<bool(const EventTarget&)>& predicate) {
  // Held by value: a callback's nested emission queues this predicate, and the
  // queue runs after the caller's predicate is gone.
  return deliver(event, payload, [predicate](const EventTarget& listener) {
    return listener.kind == EventTarget::Kind::Any || predicate(listener);
  });
}

Result<void> ListenerRegistry::deliver(const std::string& event, Payload payload,
                                       const std::function<bool(const EventTarget&)>& predicate) {
  if (!is_event_name_valid(event)) return std::unexpected(Error::illegal_event_name(event));

  // Whether the payload can travel to pages as data, checked once for all of them.
  std::optional<bool> as_data;
  if (manager_) {
    for (const auto& webview : manager_->webviews()) {
      std::vector<EventId> ids;
      {
        std::lock_guard lock(page_mutex_);
        auto by_webview = page_listeners_.find(webview.label());
        if (by_webview == page_listeners_.end()) continue;
        auto by_event = by_webview->second.find(event);
        if (by_event == by_webview->second.end()) continue;
        for (const auto& listener : by_event->second) {
          if (predicate(listener.target)) ids.push_back(listener.id);
        }
      }
      if (!as_data) as_data = fits_call_arguments(payload.text, payload.written);
      if (auto evaluated = send_to_page(webview, event, payload.text, *as_data, ids); !evaluated) return evaluated;
    }
  }
  return deliver_native(event, payload.text, predicate);
}

Result<void> ListenerRegistry::deliver_native(const std::string& event, const std::string& payload,
                                              const std::function<bool(const EventTarget&)>& predicate) {
  // Event, payload and predicate are copied so that the action can outlive this call. Success may
  // mean that the emission is queued, not that the callbacks have run.
  return apply(PendingEmit{event, payload, predicate});
}

void ListenerRegistry::run_on_table(PendingAction& action) {
  std::visit(Overloaded{
                 [&](PendingUnlisten& unlisten_action) {
                   // An unlisten carries no event name, so the id is looked for under each event.
                   // The maps stay in place even when they become empty.
                   for (auto& [event, handlers] : handlers_) handlers.erase(unlisten_action.id);
                 },
                 [&](PendingListen& listen_action) {
                   handlers_[listen_action.event][listen_action.id] = std::move(listen_action.handler);
                 },
                 [&](PendingEmit& emit_action) {
                   auto it = handlers_.find(emit_action.event);
                   if (it == handlers_.end()) return;
                   for (const auto& [id, handler] : it->second) {
                     // Callbacks run while the table is held. Changes asked for meanwhile are
                     // queued, which keeps this iteration valid.
                     if (emit_action.predicate(handler->target)) handler->callback(Event{id, emit_action.payload});
                   }
                 },
             },
             action);
}

Result<void> ListenerRegistry::apply(PendingAction action) {
  {
    std::unique_lock lock(handlers_mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
      push_pending(std::move(action));
    } else {
      run_on_table(action);
    }
  }
  // Whatever was queued while the table was held (by this call's callbacks or
  // by other threads) runs now that it is free. Running it only after a
  // callback ran would strand actions queued by other threads during a
  // delivery that called nobody, or during a plain listen.
  return flush_pending();
}

void ListenerRegistry::push_pending(PendingAction action) {
  std::lock_guard lock(pending_mutex_);
  pending_.push_back(std::move(action));
}

Result<void> ListenerRegistry::flush_pending() {
  while (true) {
    std::vector<PendingAction> actions;
    {
      std::lock_guard lock(pending_mutex_);
      // Swapping the whole queue out lets the actions run without the pending mutex, so callbacks
      // can add to the queue. What they add is picked up by the next round of the outer loop.
      actions.swap(pending_);
    }
    if (actions.empty()) return {};
    size_t done = 0;
    for (; done < actions.size(); ++done) {
      // The table is taken afresh for each action, so another thread can get in between two of
      // them.
      std::unique_lock lock(handlers_mutex_, std::try_to_lock);
      if (!lock.owns_lock()) break;
      run_on_table(actions[done]);
    }
    if (done == actions.size()) continue;
    {
      // Hand the rest back, in order, ahead of anything queued since.
      std::lock_guard pending_lock(pending_mutex_);
      // If A, B and C were taken and the table was busy at B, done is 1. B and C then go back in
      // front of a D queued meanwhile, giving B, C, D.
      pending_.insert(pending_.begin(), std::make_move_iterator(actions.begin() + static_cast<ptrdiff_t>(done)),
                      std::make_move_iterator(actions.end()));
    }
    // A holder that is still there runs the queue when it lets go; one that
    // left in the meantime may have found the queue empty, so look again.
    std::unique_lock again(handlers_mutex_, std::try_to_lock);
    if (again.owns_lock()) continue;
    return {};
  }
}

void ListenerRegistry::add_page_listener(const std::string& webview_label, const std::string& event,
                                         EventTarget target, EventId id) {
  std::lock_guard lock(page_mutex_);
  // The set orders by target and then id, so adding the same pair twice leaves one entry.
  page_listeners_[webview_label][event].insert(PageListener{std::move(target), id});
}

void ListenerRegistry::remove_page_listener(const std::string& event, EventId id) {
  std::lock_guard lock(page_mutex_);
  for (auto& [label, by_event] : page_listeners_) {
    auto it = by_event.find(event);
    if (it == by_event.end()) continue;
    // The set is sorted by target first, so an id alone can't be looked up and the whole set is
    // scanned.
    std::erase_if(it->second, [&](const PageListener& listener) { return listener.id == id; });
    if (it->second.empty()) by_event.erase(it);
  }
}

bool ListenerRegistry::has_page_listener(const std::string& event,
                                         const std::function<bool(const EventTarget&)>& predicate) const {
  // The predicate is called with the page mutex held and must not come back into the page listener
  // methods.
  std::lock_guard lock(page_mutex_);
  for (const auto& [label, by_event] : page_listeners_) {
    auto it = by_event.find(event);
    if (it == by_event.end()) continue;
    for (const auto& listener : it->second) {
      if (predicate(listener.target)) return true;
    }
  }
  return false;
}

}  // namespace veloro
