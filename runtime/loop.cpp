/*
 * Drives the application's main loop: one queued event at a time is taken from the context's queue
 * and turned into run events for the application's callback, listener calls and changes to the
 * window records. Between events GTK gets a turn, so native signals and queued messages advance
 * together on one thread. Messages that need the run-event callback are handled here from the
 * queue, and the rest go on to the direct executor, which can also be called without the queue.
 * Ending is a decision, not a jump: a handler sets the control flow to Exit, and the loop sees it
 * at its next pass. Callbacks may add, move or remove windows, so records are looked up again by
 * id after application code has run.
 */
#include "runtime/loop.hpp"

#include <gtk/gtk.h>

#include "runtime/fatal.hpp"
#include "runtime/main_thread_check.hpp"
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/released_objects_check.hpp"
#include "runtime/webview/webview_layout.hpp"
#include "runtime/window/native_window.hpp"

namespace veloro::runtime {

namespace {

// Joins several lambdas into one visitor for std::visit. A lambda taking the exact type wins over
// one taking `auto&`, so the generic lambdas below catch only the alternatives not named beside
// them. A visitor without a generic lambda fails to compile when its variant gains an alternative.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

void emit(RuntimeContext& context, RunEvent event) {
  // The pointer is null while no loop holds a callback, and the function behind it may be empty;
  // in both cases the event is dropped.
  if (context.callback && *context.callback) (*context.callback)(std::move(event));
}

// Algorithms of the exit decision: unless someone prevents it, the loop ends with 0.
void exit_decision(RuntimeContext& context, std::optional<int32_t> code) {
  PreventSignal signal;
  // The answer is read after the callback has returned, so preventing the exit works only from
  // within the callback.
  emit(context, run_event::ExitRequested{code, signal});
  if (!signal.prevented()) context.control = ControlFlow::Exit;
}

// The close sequence: listeners first, then the core; the window stays when
// anyone prevented it.
void close_window(RuntimeContext& context, WindowId id) {
  WindowRecord* record = context.find_window(id);
  if (!record) return;
  PreventSignal signal;
  WindowEvent event = window_event::CloseRequested{signal};
  auto listeners = record->listeners;
  // Listeners and label are copied out first, because a callback may create or remove windows and
  // leave `record` dangling.
  std::string label = record->label;
  listeners->call_all(event);
  emit(context, run_event::Window{label, event});
  if (signal.prevented()) return;
  // The record may have moved while the callbacks ran; look it up again.
  if (WindowRecord* again = context.find_window(id)) again->window.reset();
}

// Drops the native window without asking anyone, unlike close_window. The record itself stays in
// `context.windows` until the NativeDestroyed event erases it, so a record with a null window is a
// normal state in between.
void release_window(RuntimeContext& context, WindowId id) {
  if (WindowRecord* record = context.find_window(id)) record->window.reset();
}

// Here the run-event callback comes before the window's listeners, the reverse of the order in
// close_window. `record` is not used after the callback has run; only the copied `listeners` are.
void deliver_window_event(RuntimeContext& context, WindowId id, const WindowEvent& event) {
  WindowRecord* record = context.find_window(id);
  if (!record) return;
  auto listeners = record->listeners;
  emit(context, run_event::Window{record->label, event});
  listeners->call_all(event);
}

// Translates a native event by mapping the toolkit's id to a WindowId. Events for a window that is
// no longer mapped or recorded are ignored, which covers those that arrive late.
void handle_native(RuntimeContext& context, const loop_event::Native& native) {
  auto id = context.window_for_native(native.native_id);
  if (!id) return;
  WindowRecord* record = context.find_window(*id);
  if (!record) return;
  std::visit(Overloaded{
                 [&](const loop_event::NativeResized&) {
                   // The window may already have been released while its record waits for
                   // NativeDestroyed; there is then no size to ask for.
                   if (!record->window) return;
                   PhysicalSize size = record->window->inner_size();
                   deliver_window_event(context, *id, window_event::Resized{size});
                   // The webviews are laid out after the application has heard of the new size,
                   // and only if the window's record survived those callbacks.
                   if (WindowRecord* again = context.find_window(*id)) apply_auto_resize(*again, size);
                 },
                 [&](const loop_event::NativeMoved& moved) {
                   deliver_window_event(context, *id, window_event::Moved{moved.position});
                 },
                 [&](const loop_event::NativeFocused& focused) {
                   deliver_window_event(context, *id, window_event::Focused{focused.focused});
                 },
                 [&](const loop_event::NativeCloseRequested&) { close_window(context, *id); },
                 [&](const loop_event::NativeDestroyed&) {
                   // Destroyed goes out while the record still exists, since delivery finds the
                   // listeners through it. Erasing first would lose the event.
                   deliver_window_event(context, *id, window_event::Destroyed{});
                   context.unmap_native(native.native_id);
                   bool removed = context.windows.erase(*id) > 0;
                   // Only the removal that empties the map asks for an exit. With two windows, the
                   // first destruction leaves one record and asks nothing; the second sends
                   // ExitRequested without a code. If that is prevented, the loop runs on with no
                   // windows.
                   if (removed && context.windows.empty()) exit_decision(context, std::nullopt);
                 },
             },
             native.kind);
}

// Handles what needs the run-event callback or the close sequence, and passes every other message
// to execute_direct.
void handle_message(RuntimeContext& context, Message message) {
  std::visit(Overloaded{
                 [&](message::RequestExit& exit) { exit_decision(context, exit.code); },
                 [&](message::CloseWindow& close) { close_window(context, close.id); },
                 [&](message::DestroyWindow& destroy) { release_window(context, destroy.id); },
                 [&](message::User& user) { emit(context, run_event::User{std::move(user.value)}); },
                 [&](message::SyntheticWindowEvent& synthetic) {
                   deliver_window_event(context, synthetic.window, synthetic.event);
                 },
                 [&](message::WebviewEvent& webview_event) {
                   WindowRecord* record = context.find_window(webview_event.window);
                   if (!record) return;
                   for (auto& webview : record->webviews) {
                     if (webview.id != webview_event.webview) continue;
                     auto listeners = webview.listeners;
                     emit(context, run_event::Webview{webview.label, webview_event.event});
                     listeners->call_all(webview_event.event);
                     // Leaves at once, because the callbacks may have changed `webviews` and going
                     // on with the iteration could use invalid iterators.
                     return;
                   }
                 },
                 [&](auto& other) { execute_direct(context, Message(std::move(other))); },
             },
             message);
}

// One loop event: hooks (none), control flow to wait, then the mapping.
void handle(RuntimeContext& context, LoopEvent event) {
  check_main_thread(context, "the loop");
  // Set before the event is handled, so that an Exit chosen by the handler is kept. An Exit chosen
  // earlier is never overwritten.
  if (context.control != ControlFlow::Exit) context.control = ControlFlow::Wait;
  std::visit(Overloaded{
                 [&](loop_event::Start&) { emit(context, run_event::Ready{}); },
                 [&](Message& message) { handle_message(context, std::move(message)); },
                 [&](loop_event::Native& native) { handle_native(context, native); },
                 [&](loop_event::ThemeChanged&) {},  // no window id: reaches no window
             },
             event);
}

// Runs one GTK iteration without blocking, so pending native work advances while the queue still
// holds events.
void iterate() { gtk_main_iteration_do(FALSE); }

}  // namespace

// The six types listed are those handle_message treats itself. A new message type that needs the
// run-event callback must be added both here and there, or it would be sent to execute_direct.
bool takes_direct_path(const Message& message) {
  return !std::holds_alternative<message::RequestExit>(message) &&
         !std::holds_alternative<message::CloseWindow>(message) &&
         !std::holds_alternative<message::DestroyWindow>(message) &&
         !std::holds_alternative<message::User>(message) &&
         !std::holds_alternative<message::WebviewEvent>(message) &&
         !std::holds_alternative<message::SyntheticWindowEvent>(message);
}

// Runs a message on the spot, either straight from a sender on the main thread or from the queue
// through handle_message. Tasks for a window or webview that is gone are dropped without a word to
// the sender.
void execute_direct(RuntimeContext& context, Message message) {
  check_main_thread(context, "a runtime message");
  std::visit(Overloaded{
                 [&](message::Task& task) { task.run(); },
                 [&](message::Window& window) {
                   WindowRecord* record = context.find_window(window.id);
                   if (record && record->window) window.task(*record);
                 },
                 [&](message::Webview& webview) {
                   WindowRecord* record = context.find_window(webview.window);
                   if (!record) return;
                   for (auto& entry : record->webviews) {
                     if (entry.id == webview.webview) {
                       webview.task(*record, entry);
                       return;
                     }
                   }
                 },
                 [&](message::CreateWindow& create) {
                   auto record = create.build(&context);
                   // An id already in use has its record replaced. When the build gives nothing,
                   // no record is made.
                   if (record) context.windows.insert_or_assign(create.id, std::move(*record));
                 },
                 [&](message::CreateWebview& create) {
                   WindowRecord* record = context.find_window(create.window);
                   if (!record) return;
                   auto webview = create.build(&context, *record);
                   if (webview) {
                     // Building a webview may run code that changes the window map, so the window
                     // is found anew before the webview is stored in it.
                     if (WindowRecord* again = context.find_window(create.window)) {
                       again->webviews.push_back(std::move(*webview));
                     }
                   }
                 },
                 [&](message::RequestExit&) { fatal("cannot handle RequestExit on the main thread"); },
                 [&](message::CloseWindow&) { fatal("cannot handle `WindowMessage::Close` on the main thread"); },
                 [&](message::DestroyWindow&) {
                   fatal("cannot handle `WindowMessage::Destroy` on the main thread");
                 },
                 [&](auto&) {},
             },
             message);
}

namespace {
// The queue of the loop running on the main thread, read there only.
EventQueue* running_queue = nullptr;
}  // namespace

// An event is popped before it is handled, so it does not count itself: with three queued, the
// first two handlers see true and the last sees false.
bool loop_has_queued_events() { return running_queue && !running_queue->empty(); }

int run_loop(RuntimeContext& context, RunEventCallback callback) {
  GMainContext* main_context = g_main_context_default();
  // Fails when another thread owns the default main context; the loop then gives up with 1 before
  // any event is sent.
  if (!g_main_context_acquire(main_context)) return 1;
  running_queue = &context.queue;
  g_main_context_push_thread_default(main_context);
  context.callback = &callback;
  context.control = ControlFlow::Poll;

  g_application_activate(G_APPLICATION(context.application.get()));
  if (g_application_get_is_remote(G_APPLICATION(context.application.get()))) {
    context.callback = nullptr;
    return 0;
  }

  // A turn goes NewStart, Queue until the queue is empty, Draw, and back to NewStart. The first
  // turn starts with Poll, which sends Resumed without waiting; later turns wait for work.
  enum class Phase { NewStart, Queue, Draw } phase = Phase::NewStart;
  for (;;) {
    // Checked on every pass, so after an exit decision the messages still queued are not handled.
    if (context.control == ControlFlow::Exit) break;
    switch (phase) {
      case Phase::NewStart:
        if (context.control == ControlFlow::Poll) {
          context.control = ControlFlow::Wait;
          emit(context, run_event::Resumed{});
          phase = Phase::Queue;
        } else if (!context.queue.empty()) {
          phase = Phase::Queue;
        } else {
          // Nothing is queued, so this blocks until GTK has something to dispatch. `continue`
          // skips the extra iteration below and looks at the queue again at once.
          gtk_main_iteration_do(TRUE);
          continue;
        }
        break;
      case Phase::Queue:
        if (auto event = context.queue.pop()) {
          // The wall for runtime messages, run events and their callbacks:
          // one that throws is logged and the loop goes on with the next.
          glib::guard("runtime message", [&] { handle(context, std::move(*event)); });
        } else {
          if (context.control != ControlFlow::Exit) context.control = ControlFlow::Wait;
          emit(context, run_event::MainEventsCleared{});
          phase = Phase::Draw;
        }
        break;
      case Phase::Draw:
        if (!context.redraw_requests.empty()) context.redraw_requests.pop_front();
        phase = Phase::NewStart;
        break;
    }
    iterate();
  }

  // Exit is sent while the callback is still set and the queue still open; both are taken away
  // only afterwards. The callback pointer must be cleared, as it points at this function's own
  // parameter.
  emit(context, run_event::Exit{});
  check_released_objects(context);
  running_queue = nullptr;
  context.queue.close();
  context.callback = nullptr;
  // Undone in the reverse order of the setup: first the thread default, then the ownership.
  g_main_context_pop_thread_default(main_context);
  g_main_context_release(main_context);
  return 0;
}

}  // namespace veloro::runtime
