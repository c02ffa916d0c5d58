#pragma once
// Event listeners of pages and of native code, and the emit operations.
//
// Every emission goes to pages first (by evaluating the emit script in each
// webview with matching listeners), then to native callbacks. The native
// handler table is only ever try-locked: a callback that listens, unlistens
// or emits while a delivery holds it queues its action, which runs when that
// delivery finishes. So callbacks may use the registry without deadlock.
#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/events/event_target.hpp"

namespace veloro {

class AppManager;

using EventId = uint32_t;

// What a native callback receives: its own listener id and the payload JSON text.
struct Event {
  EventId id;
  std::string payload;
};
using EventCallback = std::function<void(const Event&)>;

class ListenerRegistry {
 public:
  static constexpr const char* kFunctionName = "__internal_unstable_listeners_function_id__";
  static constexpr const char* kListenersObjectName = "__internal_unstable_listeners_object_id__";

  // Emissions to pages walk the manager's webview registry.
  void bind(AppManager* manager) { manager_ = manager; }

  EventId next_id() { return next_id_.fetch_add(1); }

  // Native listeners.
  EventId listen(std::string event, EventTarget target, EventCallback callback);
  void unlisten(EventId id);

  // Emissions; the payload is JSON text (already serialised).
  Result<void> emit(const std::string& event, const std::string& payload_json);
  Result<void> emit_to(const EventTarget& target, const std::string& event, const std::string& payload_json);
  Result<void> emit_filtered(const std::string& event, const std::string& payload_json,
                             const std::function<bool(const EventTarget&)>& predicate);

  // Serialises any JSON value first (the text is then known to be JSON, and
  // is not checked again before it travels to pages).
  Result<void> emit_json(const std::string& event, const nlohmann::json& payload);
  Result<void> emit_to_json(const EventTarget& target, const std::string& event, const nlohmann::json& payload);

  // Page listeners (the event plugin's listen and unlisten).
  void add_page_listener(const std::string& webview_label, const std::string& event, EventTarget target, EventId id);
  // Removes the id from every webview's set for the event.
  void remove_page_listener(const std::string& event, EventId id);
  bool has_page_listener(const std::string& event, const std::function<bool(const EventTarget&)>& predicate) const;

  // The script that records a page listener in the calling webview.
  static std::string listen_script(const std::string& event, const EventTarget& target, EventId id,
                                   uint32_t handler_id);
  // The script that delivers one emission to the listeners `ids` of a page.
  static std::string emit_script(const std::string& event, const std::string& payload_json,
                                 const std::vector<EventId>& ids);
  // The body of the page's unregister function for the given argument names.
  static std::string unlisten_js(const std::string& event_arg, const std::string& id_arg);
  // The delivery function placed in every page's initialization bundle.
  static std::string delivery_function_script();

 private:
  struct NativeHandler {
    EventTarget target;
    EventCallback callback;
  };
  struct PageListener {
    EventTarget target;
    EventId id;
    auto operator<=>(const PageListener&) const = default;
  };
  struct PendingUnlisten { EventId id; };
  struct PendingListen { EventId id; std::string event; std::shared_ptr<NativeHandler> handler; };
  struct PendingEmit { std::string event; std::string payload; std::function<bool(const EventTarget&)> predicate; };
  using PendingAction = std::variant<PendingUnlisten, PendingListen, PendingEmit>;

  // A payload's JSON text, and whether the JSON library wrote it.
  struct Payload {
    const std::string& text;
    bool written = false;
  };
  Result<void> emit_to_payload(const EventTarget& target, const std::string& event, Payload payload);
  // Delivers to the listeners that `predicate` accepts and to those of any target.
  Result<void> deliver_filtered(const std::string& event, Payload payload,
                                const std::function<bool(const EventTarget&)>& predicate);
  Result<void> deliver(const std::string& event, Payload payload,
                       const std::function<bool(const EventTarget&)>& predicate);
  Result<void> deliver_native(const std::string& event, const std::string& payload,
                              const std::function<bool(const EventTarget&)>& predicate);
  // Runs the action on the handler table, or queues it when the table is
  // held; then runs the queue if the table is free.
  Result<void> apply(PendingAction action);
  void run_on_table(PendingAction& action);  // the table is held
  Result<void> flush_pending();
  void push_pending(PendingAction action);

  AppManager* manager_ = nullptr;
  std::atomic<EventId> next_id_{0};

  std::mutex pending_mutex_;
  std::vector<PendingAction> pending_;

  std::mutex handlers_mutex_;  // only try-locked
  std::map<std::string, std::map<EventId, std::shared_ptr<NativeHandler>>> handlers_;

  mutable std::mutex page_mutex_;
  std::map<std::string, std::map<std::string, std::set<PageListener>>> page_listeners_;
};

}  // namespace veloro
