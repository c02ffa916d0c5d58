#pragma once
// The runtime: owner of the GTK main loop, and the only way into the main thread.
//
// GTK, GDK and WebKitGTK objects are touched on the thread that created the
// runtime and nowhere else. Other threads send messages; the main thread runs
// them in arrival order. A message sent from the main thread itself runs at
// once (the direct path), except close, destroy and exit requests, which need
// the run-event callback that only the loop holds.
#include <memory>
#include <optional>
#include <string>

#include "runtime/native_events.hpp"
#include "runtime/message.hpp"
#include "runtime/getter_reply.hpp"
#include "runtime/runtime_context.hpp"
#include "runtime/window/window_attributes.hpp"

namespace veloro::runtime {

class WindowDispatcher;
class WebviewDispatcher;

// A webview to build into a new window, with its id allocated up front.
struct PendingWebview {
  WebviewId id = 0;
  WebviewBuild build;
};

struct PendingWindow {
  std::string label;
  WindowAttributes attributes;
  std::vector<PendingWebview> webviews;
};

// Cloneable and thread-safe.
class RuntimeHandle {
 public:
  explicit RuntimeHandle(std::shared_ptr<RuntimeContext> context) : context_(std::move(context)) {}

  // Direct path on the main thread, queue otherwise.
  RuntimeResult<void> send(Message message) const;
  RuntimeResult<void> run_on_main_thread(std::move_only_function<void()> task) const;
  // Always queued.
  RuntimeResult<void> request_exit(int32_t code) const;

  // Builds the window on the main thread and answers once it exists, with
  // the build's own error when it could not be made (nothing is then left
  // registered). From another thread this waits for the main thread.
  RuntimeResult<WindowId> create_window(PendingWindow pending) const;
  // The same for a webview added to an existing window.
  RuntimeResult<WebviewId> create_webview(WindowId window, PendingWebview pending) const;
  WebviewId allocate_webview_id() const { return context_->next_webview_id.fetch_add(1); }

  WindowDispatcher window(WindowId id) const;
  WebviewDispatcher webview(WindowId window, WebviewId webview) const;  // runtime/webview/webview_dispatcher.hpp

  // Loop-wide operations.
  RuntimeResult<PhysicalPosition> cursor_position() const;
  RuntimeResult<void> set_theme(std::optional<Theme> theme) const;

  // Sends `query` to the main thread and waits for its answer. On the main
  // thread the answer is there when send returns.
  template <class T>
  RuntimeResult<T> query(std::move_only_function<void(ReplySender<T>)> query) const {
    auto [sender, receiver] = reply_channel<T>();
    auto sent = run_on_main_thread([query = std::move(query), sender = std::move(sender)]() mutable {
      query(std::move(sender));
    });
    if (!sent) return std::unexpected(sent.error());
    return receiver.recv();
  }

  const std::string& webview_version() const { return context_->webview_version; }
  bool on_main_thread() const { return context_->on_main_thread(); }
  RuntimeContext& context() const { return *context_; }
  const std::shared_ptr<RuntimeContext>& shared_context() const { return context_; }

 private:
  std::shared_ptr<RuntimeContext> context_;
};

class Runtime {
 public:
  // Must run on the process's main thread unless `any_thread`; initialises
  // GTK. Failures are fatal.
  static Runtime create(std::optional<std::string> application_id, bool any_thread);

  RuntimeHandle handle() const { return RuntimeHandle(context_); }

  // Runs the loop on this (main) thread and ends the process with its exit code.
  [[noreturn]] void run(RunEventCallback callback);
  // The same loop, returning its exit code.
  int run_return(RunEventCallback callback);

 private:
  explicit Runtime(std::shared_ptr<RuntimeContext> context) : context_(std::move(context)) {}
  std::shared_ptr<RuntimeContext> context_;
};

}  // namespace veloro::runtime
