/*
 * Sets up GTK and the shared context, and turns requests into messages for the main thread.
 * Creation claims the default main context for its duration, initialises GTK, registers the
 * application and then attaches the helpers that need it; the loop is started separately. Window
 * and webview creation wrap the build in a callable that holds the sender of a one-shot channel,
 * so the caller receives the build's result, or an error if the message is dropped without
 * running.
 */
#include "runtime/runtime.hpp"

#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>

#include "runtime/fatal.hpp"
#include "runtime/glib/c_callback_guard.hpp"
#include "runtime/glib/object_watch.hpp"
#include "runtime/loop.hpp"
#include "runtime/theme/app_theme.hpp"
#include "runtime/theme/theme_watcher.hpp"
#include "runtime/window/native_window.hpp"
#include "runtime/window/window_requests.hpp"

namespace veloro::runtime {

namespace {

// Process-wide: a successful GTK initialisation records its thread, and a later create on another
// thread is fatal.
std::atomic<bool> gtk_initialised{false};
std::thread::id gtk_thread;

void on_activate(GApplication*, gpointer data) {
  // The start event: read in the loop's first queue phase, after Resumed.
  glib::guard("activate", [&] { static_cast<RuntimeContext*>(data)->queue.push(loop_event::Start{}); });
}

void on_startup(GApplication*, gpointer) {}

// Each window is told, with no early exit, and the application-wide preference changes only if at
// least one reports that it followed. With one follower among three windows, Dark still sets it to
// true.
void follow_desktop_theme(RuntimeContext& context, Theme theme) {
  bool followed = false;
  for (auto& [id, record] : context.windows) {
    if (record.window && record.window->follow_desktop_theme(theme)) followed = true;
  }
  if (followed) set_app_prefers_dark_theme(theme == Theme::Dark);
}

// The native window with its webviews. A webview that cannot be built takes
// the window with it: nothing half-made stays on screen or in the id map.
RuntimeResult<WindowRecord> build_window_record(RuntimeContext& context, WindowId id, PendingWindow& pending) {
  auto native = NativeWindow::create(context, id, pending.attributes);
  if (!native) return std::unexpected(native.error());
  WindowRecord record;
  record.label = pending.label;
  record.window = *native;
  glib::watch_object(G_OBJECT((*native)->gtk_window()), "GtkWindow \"" + pending.label + "\"");
  unsigned native_id = (*native)->native_id();
  // Mapped before the webviews are built, so the failure path below has to unmap it again.
  context.map_native(native_id, id);
  for (auto& webview : pending.webviews) {
    auto built = webview.build(&context, record);
    if (!built) {
      context.unmap_native(native_id);
      return std::unexpected(built.error());
    }
    record.webviews.push_back(std::move(*built));
  }
  return record;
}

}  // namespace

Runtime Runtime::create(std::optional<std::string> application_id, bool any_thread) {
  // On Linux the main thread's id equals the process id: in process 4200 the main thread is 4200
  // and other threads have different numbers.
  if (!any_thread && static_cast<pid_t>(::gettid()) != ::getpid()) {
    fatal(
        "Initializing the event loop outside of the main thread is a significant cross-platform compatibility "
        "hazard. If you absolutely need to create an EventLoop on a different thread, you can use the "
        "`EventLoopBuilderExtUnix::any_thread` function.");
  }
  GMainContext* main_context = g_main_context_default();
  if (!g_main_context_acquire(main_context)) {
    fatal(
        "Failed to initialize gtk backend!: Failed to acquire ownership of main context, already acquired by "
        "another thread");
  }
  // Async GLib calls started during setup deliver to this context. The push and the acquire are
  // undone in reverse order at the end.
  g_main_context_push_thread_default(main_context);

  if (gtk_initialised.load() && gtk_thread != std::this_thread::get_id()) {
    fatal("Attempted to initialize GTK from two different threads.");
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    fatal("Failed to initialize gtk backend!: Failed to initialize GTK");
  }
  gtk_initialised = true;
  gtk_thread = std::this_thread::get_id();

  auto context = std::make_shared<RuntimeContext>();
  context->main_thread = std::this_thread::get_id();

  GtkApplication* application =
      gtk_application_new(application_id ? application_id->c_str() : nullptr, G_APPLICATION_DEFAULT_FLAGS);
  context->application = glib::GObjectPtr<GtkApplication>::adopt(application);
  // The handlers live as long as the application, which the context owns.
  g_signal_connect(application, "startup", G_CALLBACK(on_startup), context.get());
  g_signal_connect(application, "activate", G_CALLBACK(on_activate), context.get());
  // Registering the primary instance emits startup, so the signals are connected before this
  // point.
  glib::GErrorPtr error;
  if (!g_application_register(G_APPLICATION(application), nullptr, glib::GErrorOut(error))) {
    // An unregistered application is never activated, and the loop would wait
    // for its start for ever: it runs as an instance of its own instead.
    std::fprintf(stderr, "veloro: the application could not register (%s); it runs as an instance of its own\n",
                 error ? error->message : "no reason given");
    // Flags can be changed only while the application is unregistered, which the failed attempt
    // leaves it. The second attempt gets an error holder of its own, since the first may still
    // hold its error.
    g_application_set_flags(G_APPLICATION(application), G_APPLICATION_NON_UNIQUE);
    glib::GErrorPtr again;
    if (!g_application_register(G_APPLICATION(application), nullptr, glib::GErrorOut(again))) {
      fatal(std::string("Failed to initialize gtk backend!: ") + (again ? again->message : "the application cannot register"));
    }
  }

  // The context owns both helpers, so the theme callback captures a plain pointer; a shared one
  // would form a cycle and keep the context from being freed.
  context->requests = std::make_unique<WindowRequestQueue>(application);
  // Windows made before the desktop's scheme was known take it when it comes.
  context->theme_watcher = std::make_unique<ThemeWatcher>([context = context.get()](Theme theme) {
    (void)context->queue.push(Message(message::Task{[context, theme] { follow_desktop_theme(*context, theme); }}));
  });
  // These calls ask the library loaded at run time, not the headers: major 1, minor 2 and micro 3
  // give "1.2.3".
  context->webview_version = std::to_string(webkit_get_major_version()) + "." +
                             std::to_string(webkit_get_minor_version()) + "." +
                             std::to_string(webkit_get_micro_version());

  g_main_context_pop_thread_default(main_context);
  g_main_context_release(main_context);
  return Runtime(std::move(context));
}

void Runtime::run(RunEventCallback callback) {
  int code = run_return(std::move(callback));
  // _exit does not flush stdio, so buffered output would be lost without these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  // No static destructors: WebKit's and GTK's threads may still be running.
  ::_exit(code);
}

int Runtime::run_return(RunEventCallback callback) { return run_loop(*context_, std::move(callback)); }

RuntimeResult<void> RuntimeHandle::send(Message message) const {
  // The direct path runs the message before this returns, ahead of messages still waiting in the
  // queue.
  if (context_->on_main_thread() && takes_direct_path(message)) {
    execute_direct(*context_, std::move(message));
    return {};
  }
  // A truthy result from push is the failure case.
  if (context_->queue.push(std::move(message))) return std::unexpected(errors::send_message());
  return {};
}

RuntimeResult<void> RuntimeHandle::run_on_main_thread(std::move_only_function<void()> task) const {
  return send(message::Task{std::move(task)});
}

RuntimeResult<void> RuntimeHandle::request_exit(int32_t code) const {
  // Pushes straight to the queue instead of going through send, so the main thread gets no direct
  // path here.
  if (context_->queue.push(Message(message::RequestExit{code}))) return std::unexpected(errors::send_message());
  return {};
}

RuntimeResult<WindowId> RuntimeHandle::create_window(PendingWindow pending) const {
  // fetch_add returns the value before the increment: with the counter at 7 this window is 7 and
  // the next 8. The number is spent even when the build fails.
  WindowId id = context_->next_window_id.fetch_add(1);
  auto [built, outcome] = reply_channel<RuntimeResult<void>>();
  auto build = [id, pending = std::move(pending),
                built = std::move(built)](RuntimeContext* context_ptr) mutable -> RuntimeResult<WindowRecord> {
    RuntimeContext& context = *context_ptr;
    auto record = build_window_record(context, id, pending);
    // Answered before the record is handed back, so a waiting thread can wake before the window is
    // stored. Messages it sends then queue behind this one.
    built.send(record ? RuntimeResult<void>{} : std::unexpected(record.error()));
    return record;
  };
  auto sent = send(message::CreateWindow{id, std::move(build)});
  if (!sent) return std::unexpected(sent.error());
  // On the main thread the build has run by now; elsewhere this waits for it.
  auto result = outcome.recv();
  // Two layers: the outer error means that no answer came, the inner one is the build's own.
  if (!result) return std::unexpected(result.error());
  if (!*result) return std::unexpected(result->error());
  return id;
}

RuntimeResult<WebviewId> RuntimeHandle::create_webview(WindowId window, PendingWebview pending) const {
  // The id was allocated before this call and is returned unchanged once the build succeeds.
  WebviewId id = pending.id;
  auto [built, outcome] = reply_channel<RuntimeResult<void>>();
  auto build = [inner = std::move(pending.build), built = std::move(built)](
                   RuntimeContext* context, WindowRecord& record) mutable -> RuntimeResult<WebviewRecord> {
    auto webview = inner(context, record);
    built.send(webview ? RuntimeResult<void>{} : std::unexpected(webview.error()));
    return webview;
  };
  auto sent = send(message::CreateWebview{window, std::move(build)});
  if (!sent) return std::unexpected(sent.error());
  // A window that is gone drops the build unanswered: the receive error.
  auto result = outcome.recv();
  if (!result) return std::unexpected(result.error());
  if (!*result) return std::unexpected(result->error());
  return id;
}

}  // namespace veloro::runtime
